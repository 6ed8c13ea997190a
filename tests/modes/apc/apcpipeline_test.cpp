#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apcdata.h"
#include "itemview.h"
#include "modes/apc/apcprocessor.h"

namespace quorvane {
namespace {

using testing::AddEpisode;
using testing::APCData;
using testing::ArrayOf;
using testing::ItemOf;
using testing::Text;

bool HasError(const ItemRecord& record, MessageCode code) {
    for (const GroupingError& error : record.errors)
        if (error.messageCode == code) return true;
    return false;
}

class APCPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(apc_.Prepare(data_)); }

    // A spell with its own Id and room for `episodes` episodes.
    static void Reserve(Spell& spell, std::size_t episodes) {
        spell.items["Id"] = "S1";
        spell.episodes.reserve(episodes);
    }

    APCData data_;
    APCProcessor apc_;
};

TEST_F(APCPipelineTest, NetDurations) {
    struct Case {
        Text duration, criticalCare, rehabilitation, palliative;
        const char* classification;
        const char* net;
        TextList array;
        const char* reporting;
    };
    const Text none;
    const Case cases[] = {
        {"10", "4", "3", "5", "1", "0", {"0", "4", "3", "5"}, "1"},
        {"10", "4", "3", "5", "2", "0", {"0", "4", "3", "5"}, "0"},
        {"10", "4", none, none, "1", "6", {"6", "4", "", "0"}, "6"},
        {"10", none, "", "", "1", "10", {"10", "", "", "0"}, "10"},
        {"2", "5", none, none, "1", "0", {"0", "5", "", "0"}, "1"},
        {"400", "0", "0", "0", "2", "400", {"400", "0", "0", "0"}, "400"},
    };
    for (const Case& c : cases) {
        Spell spell;
        Reserve(spell, 1);
        Episode& episode = AddEpisode(spell, {"A01"});
        episode.items["EpiDur"] = *c.duration;
        episode.items["CLASSPAT"] = c.classification;
        if (c.criticalCare) episode.items["CRITICALCAREDAYS"] = *c.criticalCare;
        if (c.rehabilitation) episode.items["REHABILITATIONDAYS"] = *c.rehabilitation;
        if (c.palliative) episode.items["SPCDAYS"] = *c.palliative;
        apc_.GroupSpell(spell);
        const std::string label = *c.duration + "-" + c.criticalCare.value_or("none");
        EXPECT_EQ(ItemOf(episode, "EpiDur"), c.net) << label;
        EXPECT_EQ(ItemOf(episode, "EpiDurValue"), c.duration) << label;
        EXPECT_EQ(ArrayOf(episode, "EpiDurArray"), c.array) << label;
        EXPECT_EQ(ItemOf(episode, "ReportingEpiDur"), c.reporting) << label;
        EXPECT_EQ(ItemOf(episode, "SpellReportingEpiDur"), c.reporting) << label;
        EXPECT_EQ(ItemOf(episode, "SpellEpiDurValue"), c.duration) << label;
        EXPECT_TRUE(episode.success) << label;
    }
}

TEST_F(APCPipelineTest, OneEpisodeSpellReportsOnItsEpisode) {
    Spell spell;
    Reserve(spell, 1);
    Episode& episode = AddEpisode(spell, {"a01", "b01", "b01"}, {"c1", "P50"});
    episode.arrayItems["SSC"] = {"SSC1"};
    EXPECT_TRUE(apc_.GroupSpell(spell));

    EXPECT_EQ(spell.outputRecord, &episode);
    EXPECT_EQ(ItemOf(episode, "HRG"), "PP50P");
    EXPECT_EQ(ItemOf(episode, "GroupingMethodFlag"), "P");
    EXPECT_EQ(ItemOf(episode, "DGVP"), "P50");
    EXPECT_EQ(ItemOf(episode, "DiagHRG"), "AA01A");
    EXPECT_EQ(ItemOf(episode, "PBC"), "PBC01A");
    EXPECT_EQ(ItemOf(episode, "SpellReportFlag"), "1");
    EXPECT_EQ(ItemOf(episode, "EpiCount"), "1");
    EXPECT_EQ(ItemOf(episode, "CRITICALCAREDAYS"), "0");
    EXPECT_EQ(ItemOf(episode, "PDiag"), "A01");
    EXPECT_EQ(ItemOf(episode, "SDiag"), "B01");
    EXPECT_EQ(ArrayOf(episode, "DiagnosisCC"), (TextList{"A01", "B01", "B01"}));
    EXPECT_EQ(ArrayOf(episode, "SpellSSC"), TextList{"SSC1"});
    EXPECT_EQ(ArrayOf(episode, "UnbundledHRG"), TextList{"SB01Z"});
    // BP sees the procedures as received; the stages' blanking stays.
    EXPECT_EQ(ArrayOf(episode, "BP"), TextList{"BPC1"});
    EXPECT_EQ(ArrayOf(episode, "Procedure"), (TextList{"", "P50"}));
    EXPECT_EQ(ArrayOf(episode, "ProcedureOld"), (TextList{"C1", "P50"}));
    EXPECT_EQ(ItemOf(episode, "PSSAge"), "40");
    EXPECT_EQ(ItemOf(episode, "PSSCLASSPAT"), "1");
    EXPECT_EQ(ItemOf(episode, "AgeType"), "Adult");
    EXPECT_EQ(ItemOf(episode, "AdmiType"), "ELE");
    EXPECT_EQ(ItemOf(episode, "AdmiTypeNE"), "");
    EXPECT_TRUE(episode.success);
    EXPECT_TRUE(spell.success);
    EXPECT_TRUE(spell.errors.empty());

    // The spell record keeps what the request put there.
    EXPECT_EQ(spell.items.size(), 1u);
    EXPECT_TRUE(spell.arrayItems.empty());
    EXPECT_TRUE(spell.episodeRefs.empty());
}

TEST_F(APCPipelineTest, OneEpisodeSpellFailingTheSpellChecks) {
    Spell spell;
    spell.episodes.reserve(1);
    Episode& episode = AddEpisode(spell, {"A01"});
    episode.arrayItems["SSC"] = {"SSC1"};
    apc_.GroupSpell(spell);
    EXPECT_TRUE(HasError(spell, MessageCode::Blank));
    EXPECT_EQ(ItemOf(episode, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOf(episode, "GroupingMethodFlag"), "U");
    // The spell items taken while the episode was still grouped stay.
    EXPECT_EQ(ArrayOf(episode, "SpellSSC"), TextList{"SSC1"});
    EXPECT_FALSE(episode.success);
    EXPECT_FALSE(spell.success);
}

TEST_F(APCPipelineTest, EpisodeWithoutIdIsUngroupableThoughEveryStageFoundAnHrg) {
    Spell spell;
    Reserve(spell, 1);
    Episode& episode = AddEpisode(spell, {"A01"}, {"P50"});
    episode.items.erase("Id");
    apc_.GroupSpell(spell);
    ASSERT_EQ(episode.errors.size(), 1u);
    EXPECT_EQ(episode.errors[0].field, "Id");
    EXPECT_EQ(ItemOf(episode, "ProcHRG"), "PP50P");
    EXPECT_EQ(ItemOf(episode, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOf(episode, "GroupingMethodFlag"), "U");
    EXPECT_EQ(episode.FindArray("BP"), nullptr);
    EXPECT_FALSE(spell.success);
}

TEST_F(APCPipelineTest, DominantEpisodeAndSpellHrg) {
    struct Case {
        const char* name;
        std::vector<std::pair<TextList, TextList>> episodes;  // diagnoses, procedures
        std::size_t dominant;
        const char* hrg;
        const char* flag;
        const char* primary;
    };
    const Case cases[] = {
        {"by procedure", {{{"A01"}, {}}, {{"B01"}, {"P50"}}, {{"A01"}, {"P20"}}}, 1, "PP50P", "P", "B01"},
        {"by diagnosis", {{{"A01"}, {"P20"}}, {{"D04", "A01"}, {}}}, 1, "PP20P", "P", "D04"},
        {"by diagnosis, without procedures", {{{"A01"}, {}}, {{"D04", "A01"}, {}}}, 1, "DD04D", "D", "D04"},
        {"by trauma", {{{"T01"}, {}}, {{"B01"}, {"P90"}}}, 0, "VA01Z", "M", "T01"},
        {"the first episode", {{{"B01"}, {}}, {{"A01"}, {}}}, 0, "BB01B", "D", "B01"},
    };
    for (const Case& c : cases) {
        Spell spell;
        Reserve(spell, c.episodes.size());
        for (const auto& [diagnoses, procedures] : c.episodes) AddEpisode(spell, diagnoses, procedures);
        spell.episodes.back().items["DISDEST"] = "19";
        EXPECT_TRUE(apc_.GroupSpell(spell));
        for (std::size_t i = 0; i < spell.episodes.size(); ++i)
            EXPECT_EQ(ItemOf(spell.episodes[i], "SpellReportFlag"), i == c.dominant ? "1" : "0") << c.name << i;
        EXPECT_EQ(spell.outputRecord, &spell) << c.name;
        EXPECT_EQ(ItemOf(spell, "HRG"), c.hrg) << c.name;
        EXPECT_EQ(ItemOf(spell, "GroupingMethodFlag"), c.flag) << c.name;
        EXPECT_EQ(ItemOf(spell, "PDiag"), c.primary) << c.name;
        EXPECT_EQ(ItemOf(spell, "EpiCount"), std::to_string(c.episodes.size())) << c.name;
        EXPECT_EQ(ItemOf(spell, "EpiDur"), std::to_string(3 * c.episodes.size())) << c.name;
        EXPECT_EQ(ItemOf(spell, "CRITICALCAREDAYS"), "0") << c.name;
        EXPECT_EQ(ItemOf(spell, "AdmiType"), "ELE") << c.name;
        EXPECT_TRUE(spell.success) << c.name;
        EXPECT_TRUE(spell.errors.empty()) << c.name;
    }
}

TEST_F(APCPipelineTest, SpellRecordCollectsTheEpisodes) {
    Spell spell;
    Reserve(spell, 3);
    AddEpisode(spell, {"A01"}, {"C1", "P20"});
    AddEpisode(spell, {"B01"}, {"P50"});
    AddEpisode(spell, {"A01"}, {"C1"});
    apc_.GroupSpell(spell);
    EXPECT_EQ(ArrayOf(spell, "Procedure"), (TextList{"", "P20", "|", "P50", "|"}));
    EXPECT_EQ(ArrayOf(spell, "ProcedureOld"), (TextList{"C1", "P20", "P50", "C1"}));
    EXPECT_EQ(ArrayOf(spell, "UnbundledHRG"), (TextList{"SB01Z", "SB01Z"}));
    EXPECT_EQ(ArrayOf(spell, "Diagnosis"), (TextList{"B01", "A01", "A01"}));
    EXPECT_EQ(ItemOf(spell, "DGVP"), "P50");
    EXPECT_EQ(ItemOf(spell, "HRG"), "PP50P");
    EXPECT_EQ(ArrayOf(spell, "BP"), TextList{"BPC1"});
    EXPECT_EQ(ArrayOf(spell, "SpellSSC"), TextList{});
    EXPECT_EQ(ItemOf(spell, "PBC"), "PBC02U1");
    EXPECT_EQ(spell.episodeRefs.size(), 5u);
}

TEST_F(APCPipelineTest, SpellLevelCodingErrorsStayOnTheEpisodes) {
    Spell spell;
    Reserve(spell, 2);
    AddEpisode(spell, {"A01"}, {"E05"});
    AddEpisode(spell, {"B01"});
    apc_.GroupSpell(spell);
    EXPECT_TRUE(HasError(spell.episodes[0], MessageCode::UZ05));
    EXPECT_EQ(ItemOf(spell.episodes[0], "HRG"), "UZ01Z");
    EXPECT_TRUE(spell.episodes[1].success);
    EXPECT_EQ(ItemOf(spell, "ProcHRG"), "EE05E");
    EXPECT_TRUE(spell.errors.empty());
    EXPECT_EQ(ItemOf(spell, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOf(spell, "GroupingMethodFlag"), "U");
    EXPECT_FALSE(spell.success);
}

// Of the coding errors that the spell record's own checks raise, only those of the primary diagnosis and
// the dominant procedure (UZ01 to UZ06) are left to the episodes; UZ15 and the global exception stay.
TEST_F(APCPipelineTest, SpellRecordDropsOnlyTheCodingErrorsItsEpisodesReport) {
    data_.AddOutcome("Core1", "ICD", "W02", "UZ01Z", "UZ02");
    data_.AddOutcome("Core1", "ICD", "W03", "UZ01Z", "UZ03");
    data_.AddOutcome("Core1", "ICD", "W04", "UZ01Z", "UZ04");
    data_.AddOutcome("Core1", "ICD", "W15", "UZ01Z", "UZ15");
    data_.AddOutcome("Core1", "OPCS", "E06", "EE06E", "UZ06");
    data_.List("ProcHier", {{"E06", 4}});
    data_.Allow("ICD", {"W02", "W03", "W04", "W15"});
    data_.Allow("OPCS", {"E06"});
    // Only the spell record of a two-episode spell carries "EpiCount" when the exception is sought.
    const RuleDef* spellOfTwo = data_.Rule(
        "SpellOfTwo", {testing::Condition(RuleKind::DataItemInList, "EpiCount", &data_.List("Two", {{"2", 1}}))});
    data_.AddOutcome("Core5", "Default", "0", "UZ99Z", "", spellOfTwo);
    ASSERT_TRUE(apc_.Prepare(data_));

    struct Case {
        const char* diagnosis;
        TextList procedures;
        MessageCode code;
        bool keptOnSpell;
    };
    const Case cases[] = {
        {"U01", {}, MessageCode::UZ01, false},      {"W02", {}, MessageCode::UZ02, false},
        {"W03", {}, MessageCode::UZ03, false},      {"W04", {}, MessageCode::UZ04, false},
        {"W15", {}, MessageCode::UZ15, true},       {"A01", {"E05"}, MessageCode::UZ05, false},
        {"A01", {"E06"}, MessageCode::UZ06, false},
    };
    for (const Case& c : cases) {
        Spell spell;
        Reserve(spell, 2);
        AddEpisode(spell, {c.diagnosis}, c.procedures);
        AddEpisode(spell, {"B01"});
        apc_.GroupSpell(spell);
        const std::string label = c.diagnosis + std::string(" ") + std::to_string(static_cast<int>(c.code));
        EXPECT_TRUE(HasError(spell.episodes[0], c.code)) << label;
        std::vector<MessageCode> codes;
        for (const GroupingError& error : spell.errors) codes.push_back(error.messageCode);
        const std::vector<MessageCode> expected = c.keptOnSpell
                                                      ? std::vector<MessageCode>{MessageCode::CustomText, c.code}
                                                      : std::vector<MessageCode>{MessageCode::CustomText};
        EXPECT_EQ(codes, expected) << label;
        EXPECT_EQ(spell.errors.front().field, "EPISODE") << label;
        EXPECT_EQ(ItemOf(spell, "HRG"), "UZ01Z") << label;
    }
}

// Spell-level items that are only inserted keep what the request sent; the others are overwritten.
TEST_F(APCPipelineTest, SpellItemsTheRequestAlreadyHolds) {
    struct Case {
        const char* item;
        const char* sent;
        const char* grouped;
    };
    const Case onEpisode[] = {
        {"EpiCount", "5", "5"},          {"PDiag", "Z1", "Z1"},
        {"SDiag", "Z2", "Z2"},           {"PBC", "PBCZZ", "PBCZZ"},
        {"DiagHRG", "XX01X", "XX01X"},   {"SpellReportFlag", "7", "1"},
        {"PSSAge", "99", "40"},          {"PSSCLASSPAT", "9", "1"},
        {"ReportingEpiDur", "77", "3"},  {"SpellReportingEpiDur", "77", "3"},
        {"SpellEpiDurValue", "77", "3"}, {"EpiDurValue", "77", "3"},
    };
    // Sends the items on `record`, groups the spell and compares each item afterwards.
    const auto sendAndGroup = [this](Spell& spell, ItemRecord& record, const auto& cases) {
        for (const Case& c : cases) record.items[c.item] = c.sent;
        apc_.GroupSpell(spell);
        EXPECT_EQ(ItemOf(record, "HRG"), "PP50P");
        for (const Case& c : cases) EXPECT_EQ(ItemOf(record, c.item), c.grouped) << c.item;
    };
    Spell one;
    Reserve(one, 1);
    sendAndGroup(one, AddEpisode(one, {"A01", "B01"}, {"P50"}), onEpisode);

    const Case onSpell[] = {
        {"EpiCount", "9", "9"},
        {"PDiag", "Z1", "Z1"},
        {"SDiag", "Z2", "Z2"},
        {"PBC", "PBCZZ", "PBCZZ"},
        {"DiagHRG", "XX01X", "XX01X"},
        {"EpiDur", "77", "6"},
        {"CRITICALCAREDAYS", "77", "0"},
        {"SpellReportingEpiDur", "77", "6"},
        {"SpellEpiDurValue", "77", "6"},
        {"PSSAge", "99", "40"},
        {"Age", "99", "40"},
        {"ADMIMETH", "21", "11"},
    };
    Spell two;
    Reserve(two, 2);
    AddEpisode(two, {"A01"}, {"P50"});
    AddEpisode(two, {"B01"});
    sendAndGroup(two, two, onSpell);
}

TEST_F(APCPipelineTest, SpellChecksCompareTheEpisodes) {
    Spell spell;
    Reserve(spell, 2);
    AddEpisode(spell, {"A01"});
    AddEpisode(spell, {"B01"}).items["SEX"] = "2";
    apc_.GroupSpell(spell);
    EXPECT_TRUE(spell.episodes[0].success);
    EXPECT_TRUE(spell.episodes[1].success);
    ASSERT_EQ(spell.errors.size(), 1u);
    EXPECT_EQ(spell.errors[0].field, "SEX");
    EXPECT_EQ(spell.errors[0].messageCode, MessageCode::Inconsistent);
    EXPECT_EQ(ItemOf(spell, "HRG"), "UZ01Z");
    EXPECT_EQ(spell.FindArray("BP"), nullptr);
    EXPECT_FALSE(spell.success);
}

TEST_F(APCPipelineTest, SpellWithoutEpisodes) {
    Spell spell;
    spell.items["Id"] = "S1";
    EXPECT_TRUE(apc_.GroupSpell(spell));
    EXPECT_EQ(ItemOf(spell, "EpiCount"), "0");
    ASSERT_EQ(spell.errors.size(), 2u);
    EXPECT_EQ(spell.errors[0].messageCode, MessageCode::TooManyEpisodes);
    EXPECT_EQ(spell.errors[1].value, "Zero episode spell");
    EXPECT_EQ(ItemOf(spell, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOf(spell, "GroupingMethodFlag"), "U");
    EXPECT_EQ(ArrayOf(spell, "Procedure"), TextList{});
    EXPECT_EQ(ArrayOf(spell, "ProcedureOld"), TextList{});
    EXPECT_EQ(ItemOf(spell, "PBC"), "PBC02U1");
    EXPECT_EQ(spell.outputRecord, &spell);
    EXPECT_FALSE(spell.success);
}

TEST_F(APCPipelineTest, EpisodeCountLimit) {
    for (std::size_t count : {87u, 88u, 1000u}) {
        Spell spell;
        Reserve(spell, count);
        for (std::size_t i = 0; i < count; ++i) AddEpisode(spell, {"A01"}, {"P20"});
        apc_.GroupSpell(spell);
        std::size_t grouped = 0;
        for (const Episode& episode : spell.episodes) grouped += episode.success ? 1 : 0;
        EXPECT_EQ(grouped, count);
        EXPECT_EQ(HasError(spell, MessageCode::TooManyEpisodes), count > 87) << count;
        EXPECT_EQ(spell.success, count <= 87) << count;
        EXPECT_EQ(ItemOf(spell, "HRG"), count <= 87 ? "PP20P" : "UZ01Z") << count;
        EXPECT_EQ(ItemOf(spell, "EpiDur"), std::to_string(3 * count)) << count;
        EXPECT_EQ(ArrayOf(spell, "Procedure").size(), 2 * count - 1) << count;
    }
}

TEST_F(APCPipelineTest, ProceduresSentOnTheSpellRecord) {
    Spell spell;
    Reserve(spell, 2);
    spell.arrayItems["Procedure"] = {"P90", ""};
    spell.arrayItems["ProcedureOld"] = {"X"};
    AddEpisode(spell, {"A01"});
    AddEpisode(spell, {"B01"}, {"P20"});
    EXPECT_TRUE(apc_.GroupSpell(spell));
    EXPECT_EQ(ArrayOf(spell, "Procedure"), (TextList{"P90", "", "|", "P20"}));
    EXPECT_EQ(ArrayOf(spell, "ProcedureOld"), (TextList{"X", "P20"}));
    EXPECT_EQ(ItemOf(spell.episodes[0], "SpellReportFlag"), "1");
    EXPECT_EQ(ItemOf(spell, "DGVP"), "P90");
    EXPECT_EQ(ItemOf(spell, "HRG"), "PP90P");
}

TEST_F(APCPipelineTest, ReceivedProcedureOldIsKept) {
    Spell spell;
    Reserve(spell, 1);
    Episode& episode = AddEpisode(spell, {"A01"}, {"P50"});
    episode.arrayItems["ProcedureOld"] = {"C1"};
    apc_.GroupSpell(spell);
    EXPECT_EQ(ArrayOf(episode, "ProcedureOld"), TextList{"C1"});
    EXPECT_EQ(ArrayOf(episode, "BP"), TextList{"BPC1"});
    EXPECT_EQ(ArrayOf(episode, "Procedure"), TextList{"P50"});
}

// Whatever the request holds, every record ends with an HRG, and exactly the grouped ones succeed.
TEST_F(APCPipelineTest, OddSpellsStillEndInAConsistentState) {
    struct Case {
        const char* name;
        std::function<void(Spell&)> build;
    };
    const Case cases[] = {
        {"empty episodes", [](Spell& s) { s.episodes.resize(3); }},
        {"blank codes only",
         [](Spell& s) {
             AddEpisode(s, {"", ""}, {"", "", ""});
             AddEpisode(s, {""}, {""});
         }},
        {"separators and blanks sent on the spell",
         [](Spell& s) {
             s.arrayItems["Procedure"] = {"|", "", "P90", "|"};
             s.arrayItems["Diagnosis"] = {"", "T01"};
             AddEpisode(s, {"T01"}, {"P50", "|"});
             AddEpisode(s, {"A01"}, {"|"});
         }},
        {"arrays sent as texts and texts as arrays",
         [](Spell& s) {
             Episode& e = AddEpisode(s, {"A01"});
             e.items["Procedure"] = "P50";
             e.items["SSC"] = "x";
             e.arrayItems["Age"] = {"40"};
             e.arrayItems["EpiDur"] = {"3"};
             s.items["Procedure"] = "P90";
         }},
        {"working items sent by the caller",
         [](Spell& s) {
             Episode& e = AddEpisode(s, {"A01"}, {"P50"});
             e.items["TraumaHRG"] = "";
             e.items["HRG"] = "ZZ99Z";
             e.items["GateTriggerPos"] = "x";
             e.arrayItems["EpiDurArray"] = {"1"};
             AddEpisode(s, {"B01"});
             s.items["HRG"] = "ZZ99Z";
         }},
        {"a thousand empty episodes", [](Spell& s) { s.episodes.resize(1000); }},
        {"huge durations",
         [](Spell& s) {
             for (const char* days : {"2147483647", "-2147483648", "99999999999"})
                 AddEpisode(s, {"A01"}).items["EpiDur"] = days;
         }},
    };
    for (const Case& c : cases) {
        Spell spell;
        Reserve(spell, 1000);
        c.build(spell);
        EXPECT_TRUE(apc_.GroupSpell(spell)) << c.name;
        for (const Episode& episode : spell.episodes) {
            const Text hrg = ItemOf(episode, "HRG");
            ASSERT_TRUE(hrg && !hrg->empty()) << c.name;
            EXPECT_EQ(episode.success, *hrg != "UZ01Z") << c.name;
        }
        const Text hrg = ItemOf(*spell.outputRecord, "HRG");
        ASSERT_TRUE(hrg && !hrg->empty()) << c.name;
        EXPECT_EQ(spell.success, *hrg != "UZ01Z") << c.name;
        if (spell.episodes.size() != 1) {
            EXPECT_EQ(spell.episodeRefs.size(), ArrayOf(spell, "Procedure").size()) << c.name;
        }
    }
}

// Grouping shares nothing between calls: spells grouped at once on several threads come out as one
// grouped alone.
TEST_F(APCPipelineTest, SpellsGroupedOnSeveralThreadsAtOnce) {
    const auto build = [](Spell& spell) {
        Reserve(spell, 3);
        AddEpisode(spell, {"A01"}, {"C1", "P20"});
        AddEpisode(spell, {"D04", "B01"}, {"P50"});
        AddEpisode(spell, {"T01"}, {"E05"});
    };
    Spell alone;
    build(alone);
    apc_.GroupSpell(alone);

    constexpr int kThreads = 4;
    constexpr int kSpellsEach = 50;
    std::vector<std::vector<Spell>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            results[t] = std::vector<Spell>(kSpellsEach);
            for (Spell& spell : results[t]) {
                build(spell);
                apc_.GroupSpell(spell);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<Spell>& spells : results) {
        for (const Spell& spell : spells) {
            EXPECT_EQ(spell.items, alone.items);
            EXPECT_EQ(spell.arrayItems, alone.arrayItems);
            EXPECT_EQ(spell.errors.size(), alone.errors.size());
            for (std::size_t i = 0; i < spell.episodes.size(); ++i) {
                EXPECT_EQ(spell.episodes[i].items, alone.episodes[i].items);
                EXPECT_EQ(spell.episodes[i].arrayItems, alone.episodes[i].arrayItems);
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
