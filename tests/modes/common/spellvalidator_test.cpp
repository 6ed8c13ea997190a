#include "modes/common/spellvalidator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "validatortesting.h"

namespace quorvane {
namespace {

using testing::Describe;

// One episode's "Age", "EpiDurValue" and "Id"; nullopt = absent.
struct EpisodeItems {
    std::optional<std::string> age;
    std::optional<std::string> duration;
    std::optional<std::string> id;
};

void Fill(Spell& spell, const std::vector<EpisodeItems>& episodes) {
    for (const EpisodeItems& items : episodes) {
        Episode& episode = spell.episodes.emplace_back();
        if (items.age) episode.Item("Age") = *items.age;
        if (items.duration) episode.Item("EpiDurValue") = *items.duration;
        if (items.id) episode.Item("Id") = *items.id;
    }
}

const std::string kFalls = "Age|||9|episode";
const std::string kRises = "Age|||8|episode";
const std::string kNotUnique = "Id|||6|episode";

TEST(SpellValidator, AgeProgressionAndIdentifiers) {
    const struct {
        const char* title;
        std::vector<EpisodeItems> episodes;
        bool ok;
        std::string errors;
    } cases[] = {
        {"two years over 400 days", {{"40", "400", "a"}, {"42", "0", "b"}}, true, ""},
        {"three years over 400 days", {{"40", "400", "a"}, {"43", "0", "b"}, {"46", "400", "c"}}, false, kRises},
        {"duration absent counts as 0", {{"40", {}, {}}, {"41", {}, {}}}, true, ""},
        {"duration absent, two years", {{"40", {}, {}}, {"42", {}, {}}}, false, kRises},
        {"falls reported once", {{"50", "0", {}}, {"49", "0", {}}, {"48", "0", {}}}, false, kFalls},
        {"non-numeric ages are 0", {{"x", "0", {}}, {" 1y", "0", {}}}, true, ""},
        {"falls and rises both", {{"50", "0", {}}, {"10", "0", {}}, {"20", "0", {}}}, false, kFalls + "; " + kRises},
        // (2147483647 + 365) wraps negative, so even an unchanged age rises too much.
        {"duration sum wraps", {{"40", "2147483647", {}}, {"40", "0", {}}}, false, kRises},
        // The rise wraps to -1 and passes; the fall test compares the ages themselves.
        {"rise wraps", {{"-2147483648", "0", {}}, {"2147483647", "0", {}}}, true, ""},
        {"repeated id reported once", {{"1", "0", "a"}, {"1", "0", "a"}, {"1", "0", "a"}}, false, kNotUnique},
        {"ids compared to all seen", {{"1", "0", "a"}, {"1", "0", "b"}, {"1", "0", "a"}}, false, kNotUnique},
        // A later id counts only when the earlier episode of its pair has one.
        {"id after an episode without one", {{"1", "0", "a"}, {"1", "0", {}}, {"1", "0", "a"}}, true, ""},
        {"age missing stops the checks",
         {{"5", "0", "a"}, {"5", "0", "a"}, {{}, "0", "b"}, {"5", "0", "c"}, {"1", "0", "c"}},
         false,
         kNotUnique + "; Age|Age must be present in every episode||1|episode"},
    };
    for (const auto& c : cases) {
        Spell spell;
        Fill(spell, c.episodes);
        const ValidationListTable lists;
        SpellValidator validator(lists);
        EXPECT_EQ(validator.ValidateSpell(spell), c.ok) << c.title;
        EXPECT_EQ(Describe(spell.errors), c.errors) << c.title;
    }
}

// Long spells keep their ids another way than short ones; a repeat is found either side of the switch.
TEST(SpellValidator, RepeatedIdsInLongSpells) {
    const struct {
        const char* title;
        int repeatedIndex;  // the episode whose id the last one repeats; -1 for none
    } cases[] = {
        {"all distinct", -1},
        {"repeats an early id", 2},
        {"repeats a late id", 30},
        {"repeats the one before", 38},
    };
    for (const auto& c : cases) {
        std::vector<EpisodeItems> episodes;
        for (int i = 0; i < 40; ++i) episodes.push_back({"1", "0", "id" + std::to_string(i)});
        episodes.push_back({"1", "0", "id" + std::to_string(c.repeatedIndex < 0 ? 40 : c.repeatedIndex)});
        Spell spell;
        Fill(spell, episodes);
        const ValidationListTable lists;
        EXPECT_EQ(SpellValidator(lists).ValidateSpell(spell), c.repeatedIndex < 0) << c.title;
        EXPECT_EQ(Describe(spell.errors), c.repeatedIndex < 0 ? "" : kNotUnique) << c.title;
    }
}

// The duration is read by access, on the earlier episode of each pair that reaches the age checks.
TEST(SpellValidator, DurationIsReadByAccessOnTheEarlierEpisodeOfEachCheckedPair) {
    const struct {
        const char* title;
        std::vector<EpisodeItems> episodes;
        std::vector<bool> durationPresent;
    } cases[] = {
        {"two episodes", {{"40", {}, {}}, {"40", {}, {}}}, {true, false}},
        {"three episodes", {{"40", {}, {}}, {"40", {}, {}}, {"40", {}, {}}}, {true, true, false}},
        {"age missing in the second pair", {{"40", {}, {}}, {"40", {}, {}}, {{}, {}, {}}}, {true, false, false}},
        {"one episode", {{"40", {}, {}}}, {false}},
    };
    for (const auto& c : cases) {
        Spell spell;
        Fill(spell, c.episodes);
        const ValidationListTable lists;
        SpellValidator(lists).ValidateSpell(spell);
        for (size_t i = 0; i < spell.episodes.size(); ++i) {
            const std::string* duration = spell.episodes[i].FindItem("EpiDurValue");
            EXPECT_EQ(duration != nullptr, c.durationPresent[i]) << c.title << ", episode " << i;
            if (duration != nullptr) {
                EXPECT_EQ(*duration, "") << c.title << ", episode " << i;
            }
        }
    }
}

TEST(SpellValidator, EpisodeCount) {
    const std::string tooMany = "|||7|episode";
    for (const auto& [count, errors] : {std::pair<size_t, std::string>{0, tooMany}, {1, ""}, {87, ""}, {88, tooMany}}) {
        Spell spell;
        Fill(spell, std::vector<EpisodeItems>(count, EpisodeItems{"30", "0", {}}));
        const ValidationListTable lists;
        EXPECT_EQ(SpellValidator(lists).ValidateSpell(spell), errors.empty()) << count;
        EXPECT_EQ(Describe(spell.errors), errors) << count;
    }
}

TEST(SpellValidator, ConsistencyItemsAreReportedOncePerName) {
    Spell spell;
    Fill(spell, {{"1", "0", {}}, {"1", "0", {}}, {"1", "0", {}}});
    spell.episodes[0].Item("ADMIMETH") = "11";
    spell.episodes[1].Item("ADMIMETH") = "11";
    spell.episodes[2].Item("ADMIMETH") = "12";
    spell.episodes[0].Item("ADMISORC") = "19";  // absent from the later episodes
    spell.episodes[0].Item("CLASSPAT") = "1";
    spell.episodes[1].Item("CLASSPAT") = "1";
    spell.episodes[2].Item("CLASSPAT") = "1";
    const ValidationListTable lists;
    SpellValidator validator(lists);
    validator.consistencyItems = {item::ADMIMETH, item::ADMISORC, item::CLASSPAT, item::ADMISORC};
    EXPECT_FALSE(validator.ValidateSpell(spell));
    EXPECT_EQ(Describe(spell.errors), "ADMISORC|||10|episode; ADMIMETH|||10|episode");
}

TEST(SpellValidator, SpellFieldRulesRunAfterTheChecksWithTheSpellSection) {
    ValidationListTable lists;
    lists["METH"].values = {"11"};
    for (const bool failEpisodes : {false, true}) {
        Spell spell;
        Fill(spell, {{"1", "0", "a"}, {"1", "0", failEpisodes ? "a" : "b"}});
        spell.Item("ADMIMETH") = "99";
        SpellValidator validator(lists);
        ASSERT_TRUE(validator.AddField({"ADMIMETH", "METH", false}));
        ASSERT_TRUE(validator.AddField({"DISMETH", "", false}));
        EXPECT_FALSE(validator.ValidateSpell(spell));
        const std::string fieldErrors = "ADMIMETH|99||3|spell; DISMETH|||2|spell";
        EXPECT_EQ(Describe(spell.errors), failEpisodes ? kNotUnique + "; " + fieldErrors : fieldErrors);
        EXPECT_TRUE(spell.HasItem("DISMETH"));
    }

    // A missing age ends the validation before the field rules.
    Spell spell;
    Fill(spell, {{"1", "0", {}}, {{}, "0", {}}});
    SpellValidator validator(lists);
    ASSERT_TRUE(validator.AddField({"DISMETH", "", false}));
    EXPECT_FALSE(validator.ValidateSpell(spell));
    EXPECT_EQ(Describe(spell.errors), "Age|Age must be present in every episode||1|episode");
    EXPECT_FALSE(spell.HasItem("DISMETH"));
}

}  // namespace
}  // namespace quorvane
