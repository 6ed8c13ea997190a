// Arbitrary texts in every input item of the critical care modes: grouping completes and the
// results keep their invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "modes/acc/accprocessor.h"
#include "modes/ncc/nccprocessor.h"
#include "modes/pcc/pccprocessor.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

using testing::ItemOr;

struct Field {
    const char* name;
    std::vector<const char*> plausible;
};

class ArbitraryText {
public:
    explicit ArbitraryText(uint32_t seed) : engine_(seed) {}

    std::string Next() {
        static const char* const kPieces[] = {
            "",
            " ",
            "-",
            "+",
            "0",
            "1",
            "2",
            "4",
            "13",
            "52",
            "03",
            "99",
            "01",
            "20240229",
            "20230229",
            "2024030",
            "202403011",
            " 2024031",
            "2024-3-1",
            "15821231",
            "49991231",
            "2147483647",
            "-2147483648",
            "99999999999999999999",
            "1.2",
            "2.001",
            ".",
            "1.2.3",
            "1234",
            "0001_2000",
            "\xe2\x82\xac",
            "\t",
            "x",
            "a01",
        };
        std::string text;
        for (uint32_t pieces = engine_() % 4; pieces > 0; --pieces) {
            if (engine_() % 5 == 0)
                text.push_back(static_cast<char>(engine_() % 256));
            else
                text += kPieces[engine_() % std::size(kPieces)];
        }
        if (engine_() % 50 == 0) text.append(1000 + engine_() % 1000, static_cast<char>('0' + engine_() % 10));
        return text;
    }

    // Each item absent, a plausible value or an arbitrary text; arrays of up to four such codes.
    Episode MakeEpisode(std::initializer_list<Field> singles, std::initializer_list<Field> arrays) {
        Episode episode;
        for (const Field& field : singles)
            if (engine_() % 8 != 0) episode.items[field.name] = Value(field);
        for (const Field& field : arrays) {
            if (engine_() % 8 == 0) continue;
            TextList& values = episode.arrayItems[field.name];
            for (uint32_t n = engine_() % 5; n > 0; --n) values.push_back(Value(field));
        }
        return episode;
    }

    uint32_t Below(uint32_t n) { return engine_() % n; }

private:
    std::string Value(const Field& field) {
        if (field.plausible.empty() || engine_() % 4 == 0) return Next();
        return field.plausible[engine_() % field.plausible.size()];
    }

    std::mt19937 engine_;
};

ReferenceBuilder MakeData() {
    ReferenceBuilder data;
    for (const char* list :
         {"ACC_CCUF", "ACCDays", "PCC_CCUF", "CCAC", "DISMETH", "ICD", "OPCS", "NCC_CCUF", "Age_days", "GestLen"})
        data.Allow(list, {"0", "1", "2", "4", "13", "52", "03", "99", "01", "2147483647"});
    data.Allow("PerWtBand", {"0001_2000", "2001_9999"});
    data.List("PCCHier", {{"13", 3}, {"52", 2}, {"03", 1}, {"57", 2}});
    data.List("NCCHier", {{"13", 3}, {"03", 0}, {"99", 1}, {"09", 2}, {"01", 4}});
    for (const char* code : {"0", "1", "2", "4", "13"}) data.Trigger("ACC1", "ACC_CCUF", code, "XC01Z");
    data.Trigger("ACC1", "ACC_CCUF", "1", "XC99Z", "UZ13");
    for (const char* code : {"13", "52", "57"}) data.Trigger("PCC1", "CCAC", code, "XB06Z");
    data.Trigger("PCC2", "HRG6", "XB06", "XB06Z");
    for (const char* code : {"13", "03", "09", "01", "99"}) data.Trigger("NCC1", "CCAC", code, "XA01Z");
    data.Trigger("NCC1", "CCAC", "03", "XA99Z", "UZ11");
    return data;
}

// Groups arbitrary spells (every 50th one of 500 days) with checks that hold for any episode;
// `check` adds the mode's own. Some episodes must reach an HRG from the tables.
template <typename Mode>
void GroupArbitrarySpells(uint32_t seed, std::initializer_list<Field> singles, std::initializer_list<Field> arrays,
                          bool episodeErrorsFailTheSpell, void (*check)(const Episode&)) {
    const ReferenceBuilder data = MakeData();
    Mode mode;
    ASSERT_TRUE(mode.Prepare(data));
    ArbitraryText arbitrary(seed);
    int grouped = 0;
    for (int i = 0; i < 300; ++i) {
        Spell spell;
        for (uint32_t n = i % 50 == 0 ? 500 : arbitrary.Below(5); n > 0; --n)
            spell.episodes.push_back(arbitrary.MakeEpisode(singles, arrays));
        ASSERT_TRUE(mode.GroupSpell(spell));
        bool allSucceeded = true;
        for (const Episode& episode : spell.episodes) {
            ASSERT_EQ(episode.success, episode.errors.empty());
            if (!episode.success) {
                ASSERT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
            }
            check(episode);
            allSucceeded = allSucceeded && episode.success;
            grouped += ItemOr(episode, "HRG")[0] == 'X';
        }
        ASSERT_EQ(spell.success, allSucceeded || !episodeErrorsFailTheSpell);
    }
    EXPECT_GT(grouped, 0);
}

TEST(CriticalCareInput, ACCCountsDaysForAnyText) {
    GroupArbitrarySpells<ACCProcessor>(1,
                                       {{"ACC_CCUF", {"1", "13"}},
                                        {"BCSD", {"1"}},
                                        {"ACSD", {"1"}},
                                        {"BRSD", {"1"}},
                                        {"ARSD", {"1"}},
                                        {"RSD", {"1"}},
                                        {"NSD", {"1"}},
                                        {"DSD", {"1"}},
                                        {"LSD", {"1"}},
                                        {"CCL2D", {"1", "2"}},
                                        {"CCL3D", {"1", "2"}},
                                        {"CC_Start_Date", {"20240228"}},
                                        {"CC_Discharge_Date", {"20240301"}}},
                                       {}, true, [](const Episode& episode) {
                                           const std::string days = ItemOr(episode, "Calc_CC_Days");
                                           ASSERT_EQ(std::to_string(PrefixInt(days)), days);
                                           ASSERT_GE(PrefixInt(days), -1);
                                           if (days == "-1") {
                                               ASSERT_EQ(ItemOr(episode, "Flag"), "F");
                                           }
                                           ASSERT_EQ(episode.FindArray("ACCDays")->size(), 10u);
                                       });
}

TEST(CriticalCareInput, PCCGroupsAnyTextAndLongSpells) {
    GroupArbitrarySpells<PCCProcessor>(
        2,
        {{"CCDate", {"20240229"}},
         {"DISDATE", {"20240229", "20240301"}},
         {"DISMETH", {"1", "4"}},
         {"PCC_CCUF", {"1"}},
         {"PROCODET", {}}},
        {{"CCAC", {"13", "52"}}, {"Procedure", {"1"}}, {"Diagnosis", {"1"}}}, true, [](const Episode& episode) {
            const TextList& codes = *episode.FindArray("CCAC");
            ASSERT_TRUE(std::any_of(codes.begin(), codes.end(), [](const std::string& c) { return !c.empty(); }));
            ASSERT_NE(ItemOr(episode, "DISMETH"), "<absent>");
        });
}

TEST(CriticalCareInput, NCCGroupsAnyTextAndLongSpells) {
    GroupArbitrarySpells<NCCProcessor>(3,
                                       {{"CCDate", {"20240229"}},
                                        {"DISDATE", {"20240229", "20240301"}},
                                        {"NCC_CCUF", {"13"}},
                                        {"Age_days", {"1", "2"}},
                                        {"DISMETH", {"4"}},
                                        {"GestLen", {"2", "13"}},
                                        {"PerWt", {"1.2", "3"}}},
                                       {{"CCAC", {"03", "13"}}}, false, [](const Episode& episode) {
                                           ASSERT_NE(episode.FindArray("CCAC"), nullptr);
                                           if (!episode.success) {
                                               ASSERT_EQ(ItemOr(episode, "GroupingMethodFlag"), "U");
                                           }
                                       });
}

}  // namespace
}  // namespace quorvane
