#include "modes/pcc/pccprocessor.h"

#include <gtest/gtest.h>

#include "modes/common/preparechecks.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

using testing::ErrorTexts;
using testing::ItemOr;

ReferenceBuilder MakePCCData() {
    ReferenceBuilder data;
    data.Allow("PCC_CCUF", {"01"});
    data.Allow("CCAC", {"01", "02", "03", "04", "05", "13", "52", "53", "57", "58"});
    data.Allow("DISMETH", {"1", "4", "9"});
    data.Allow("ICD", {"A01"});
    data.Allow("OPCS", {"X01"});
    data.List("PCCHier", {{"13", 6},
                           {"52", 5},
                           {"53", 5},
                           {"57", 4},
                           {"58", 4},
                           {"02", 3},
                           {"03", 3},
                           {"04", 3},
                           {"05", 3},
                           {"99", 1},
                           {"01", 0}});
    const CodeList* none = &data.List("None", {});
    for (const auto& [code, hrg] : {std::pair{"13", "XB01Z"},
                                    {"52", "XB06Z"},
                                    {"53", "XB06Z"},
                                    {"57", "XB05Z"},
                                    {"58", "XB04Z"},
                                    {"02", "XB07Z"},
                                    {"99", "XB09Z"}})
        data.Trigger("PCC1", "CCAC", code, hrg);
    data.Trigger("PCC1", "CCAC", "03", "XB03Z", "", data.InList("Never", "CCAC", none));
    data.Trigger("PCC1", "CCAC", "04", "UZ01Z", "UZ02");
    data.Trigger("PCC1", "CCAC", "05", "XB08Z", "UX02");
    data.Trigger("PCC2", "HRG6", "XB07", "XB07B");
    return data;
}

Episode Day(TextList codes, std::initializer_list<std::pair<const char*, const char*>> changes = {}) {
    return testing::WithItems(
        testing::MakeEpisode({{"PCC_CCUF", "01"}, {"DISMETH", "1"}, {"CCDate", "20240301"}, {"DISDATE", "20240310"}},
                             {{"CCAC", std::move(codes)}}),
        changes);
}

using PCCProcessorTest = testing::PreparedModeTest<PCCProcessor, MakePCCData>;

TEST(PCCProcessorPrepare, FailsWithoutEachTableItNeeds) {
    testing::ExpectPrepareNeedsEach<PCCProcessor>(
        MakePCCData,
        {testing::MissingList("PCCHier"), testing::MissingTrigger("PCC1"), testing::MissingTrigger("PCC1", "CCAC"),
         testing::MissingTrigger("PCC2"), testing::MissingTrigger("PCC2", "HRG6")},
        Day({"02"}));
}

TEST(PCCProcessorPrepare, FillsTheFieldListsOnceAcrossRepeatedPrepares) {
    testing::ExpectFieldListsAfterTwoPrepares<PCCProcessor>(
        MakePCCData(), {"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure", "Diagnosis"},
        {"HRG"});
}

TEST_F(PCCProcessorTest, GroupsADayFromItsDominantActivityCode) {
    struct Case {
        const char* name;
        Episode day;
        TextList codesAfter;
        const char* dominant;
        const char* position;
        const char* hrg;
        const char* hrgError;
        std::vector<std::string> errors;
    };
    Episode withoutCodes = Day({});
    withoutCodes.arrayItems.erase("CCAC");
    const Case cases[] = {
        {"refined by the second table", Day({"02"}), {"02"}, "02", "0", "XB07B", "<absent>", {}},
        {"highest hierarchy value wins", Day({"52", "13"}), {"52", "13"}, "13", "1", "XB01Z", "<absent>", {}},
        {"earlier code wins a tie", Day({"02", "03"}), {"02", "03"}, "02", "0", "XB07B", "<absent>", {}},
        // No outcome: the HRG is read for the long-stay rule and so is present but empty.
        {"no outcome holds", Day({"01", "03"}), {"01", "03"}, "03", "1", "", "<absent>", {}},
        {"value 0 never wins", Day({"01"}), {"01"}, "<absent>", "<absent>", "<absent>", "<absent>", {}},
        {"no codes gets 99", Day({}), {"99"}, "99", "0", "XB09Z", "<absent>", {}},
        {"absent codes get 99", withoutCodes, {"99"}, "99", "0", "XB09Z", "<absent>", {}},
        {"blank codes get 99", Day({"", ""}), {"", "", "99"}, "99", "2", "XB09Z", "<absent>", {}},
        {"UZ error code is kept aside", Day({"04"}), {"04"}, "04", "0", "UZ01Z", "UZ02", {}},
        {"other error codes are not", Day({"05"}), {"05"}, "05", "0", "XB08Z", "<absent>", {}},
        {"invalid code",
         Day({"02", "zz"}),
         {"02", "zz"},
         "<absent>",
         "<absent>",
         "UZ01Z",
         "<absent>",
         {"CCAC|zz|1|is invalid"}},
    };
    for (const Case& c : cases) {
        const Episode& day = Group({c.day}).episodes[0];
        EXPECT_EQ(*day.FindArray("CCAC"), c.codesAfter) << c.name;
        EXPECT_EQ(ItemOr(day, "DomCC"), c.dominant) << c.name;
        EXPECT_EQ(ItemOr(day, "GateTriggerPos"), c.position) << c.name;
        EXPECT_EQ(ItemOr(day, "GateTriggerField"), c.position[0] == '<' ? "<absent>" : "Procedure") << c.name;
        EXPECT_EQ(ItemOr(day, "HRG"), c.hrg) << c.name;
        EXPECT_EQ(ItemOr(day, "HRG_ERROR"), c.hrgError) << c.name;
        EXPECT_EQ(ErrorTexts(day), c.errors) << c.name;
        EXPECT_EQ(day.success, c.errors.empty()) << c.name;
        EXPECT_EQ(spell.success, c.errors.empty()) << c.name;
    }
}

TEST_F(PCCProcessorTest, DateErrorsFailOnlyTheirDay) {
    struct Case {
        Episode day;
        std::vector<std::string> errors;
    };
    Episode withoutDates = Day({"02"});
    withoutDates.items.erase("CCDate");
    withoutDates.items.erase("DISDATE");
    const Case cases[] = {
        {Day({"02"}, {{"CCDate", "20240229"}, {"DISDATE", "20240229"}}), {}},
        {Day({"02"}, {{"CCDate", "20230229"}}), {"CCDate|20230229||is invalid"}},
        {Day({"02"}, {{"CCDate", "2024030"}}), {"CCDate|2024030||is invalid"}},
        {Day({"02"}, {{"DISDATE", "2024-3-1"}}), {"DISDATE|2024-3-1||is invalid"}},
        {Day({"02"}, {{"CCDate", ""}, {"DISDATE", "x"}}), {"CCDate|||is blank", "DISDATE|x||is invalid"}},
        {withoutDates, {"CCDate|||is blank", "DISDATE|||is blank"}},
    };
    for (const Case& c : cases) {
        Spell& result = Group({Day({"02"}), c.day});
        EXPECT_EQ(ItemOr(result.episodes[0], "HRG"), "XB07B");
        EXPECT_TRUE(result.episodes[0].success);
        const Episode& day = result.episodes[1];
        EXPECT_EQ(ErrorTexts(day), c.errors);
        EXPECT_EQ(ItemOr(day, "HRG"), c.errors.empty() ? "XB07B" : "UZ01Z");
        EXPECT_EQ(day.success, c.errors.empty());
        EXPECT_EQ(result.success, c.errors.empty());
    }
}

TEST_F(PCCProcessorTest, UpperCasesDiagnosesAndProceduresBeforeValidation) {
    Episode day = Day({"02"});
    day.arrayItems["Diagnosis"] = {"a01"};
    day.arrayItems["Procedure"] = {"x01", "x02"};
    const Episode& result = Group({day}).episodes[0];
    EXPECT_EQ(*result.FindArray("Diagnosis"), (TextList{"A01"}));
    EXPECT_EQ(*result.FindArray("Procedure"), (TextList{"X01", "X02"}));
    EXPECT_EQ(ErrorTexts(result), (std::vector<std::string>{"Procedure|X02|1|is invalid"}));

    const Episode& bare = Group({Day({"02"})}).episodes[0];
    EXPECT_TRUE(bare.FindArray("Diagnosis")->empty());
    EXPECT_TRUE(bare.FindArray("Procedure")->empty());
    EXPECT_TRUE(bare.success);
}

TEST_F(PCCProcessorTest, Code13CountsOnSevenDaysOfTheSpell) {
    std::vector<Episode> days;
    for (int i = 0; i < 6; ++i) days.push_back(Day({"13", "13"}));
    days.push_back(Day({"02"}));
    days.push_back(Day({"13"}));
    days.push_back(Day({"13"}));
    days.push_back(Day({"02", "13"}));
    Spell& result = Group(std::move(days));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(*result.episodes[i].FindArray("CCAC"), (TextList{"13", "13"})) << i;
        EXPECT_EQ(ItemOr(result.episodes[i], "HRG"), "XB01Z") << i;
    }
    EXPECT_EQ(*result.episodes[7].FindArray("CCAC"), (TextList{"13"}));
    EXPECT_EQ(ItemOr(result.episodes[7], "HRG"), "XB01Z");
    EXPECT_EQ(*result.episodes[8].FindArray("CCAC"), (TextList{"", "99"}));
    EXPECT_EQ(ItemOr(result.episodes[8], "HRG"), "XB09Z");
    EXPECT_EQ(*result.episodes[9].FindArray("CCAC"), (TextList{"02", ""}));
    EXPECT_EQ(ItemOr(result.episodes[9], "HRG"), "XB07B");
    EXPECT_TRUE(result.success);
}

TEST_F(PCCProcessorTest, LongRunsOf52And53AreRecodedAfter90Days) {
    struct Case {
        const char* code;
        const char* recode;
        const char* recodedHRG;
    };
    for (const Case& c : {Case{"52", "57", "XB05Z"}, Case{"53", "58", "XB04Z"}}) {
        std::vector<Episode> days(500, Day({c.code, "01"}));
        Spell& result = Group(std::move(days));
        ASSERT_TRUE(result.success) << c.code;
        for (size_t i = 0; i < 500; ++i) {
            const Episode& day = result.episodes[i];
            const bool recoded = i >= 90;
            ASSERT_EQ(*day.FindArray("CCAC"), (TextList{recoded ? c.recode : c.code, "01"})) << c.code << " day " << i;
            ASSERT_EQ(ItemOr(day, "DomCC"), recoded ? c.recode : c.code) << c.code << " day " << i;
            ASSERT_EQ(ItemOr(day, "HRG"), recoded ? c.recodedHRG : "XB06Z") << c.code << " day " << i;
        }
    }
}

TEST_F(PCCProcessorTest, AnotherGroupedResultBreaksTheRun) {
    struct Case {
        const char* name;
        Episode between;
        bool runKept;
    };
    // Only a day that is grouped counts; a day left ungrouped neither extends nor breaks the run.
    const Case cases[] = {
        {"another HRG", Day({"02"}), false},
        {"the other long-stay code", Day({"53"}), false},
        {"an invalid day", Day({"52"}, {{"CCDate", "2024"}}), true},
        {"a day without dominant code", Day({"01"}), true},
    };
    for (const Case& c : cases) {
        std::vector<Episode> days(60, Day({"52"}));
        days.push_back(c.between);
        days.insert(days.end(), 31, Day({"52"}));
        Spell& result = Group(std::move(days));
        EXPECT_EQ(ItemOr(result.episodes.back(), "HRG"), c.runKept ? "XB05Z" : "XB06Z") << c.name;
        EXPECT_EQ(ItemOr(result.episodes[89], "HRG"), "XB06Z") << c.name;
    }
}

TEST_F(PCCProcessorTest, DischargeMethod4OnAnotherDayBecomes9) {
    struct Case {
        const char* method;
        const char* dischargeDate;
        const char* methodAfter;
    };
    const Case cases[] = {
        {"4", "20240301", "4"},
        {"4", "20240302", "9"},
        {"4", "20240301 ", "9"},
        {"1", "20240302", "1"},
    };
    for (const Case& c : cases) {
        const Episode& day = Group({Day({"02"}, {{"DISMETH", c.method}, {"DISDATE", c.dischargeDate}})}).episodes[0];
        EXPECT_EQ(ItemOr(day, "DISMETH"), c.methodAfter) << c.method << " " << c.dischargeDate;
    }
}

TEST(PCCProcessorUnprepared, AppliesTheCodeRulesButGroupsNothing) {
    PCCProcessor processor;
    Spell spell;
    for (int i = 0; i < 8; ++i) spell.episodes.push_back(Day({"13"}, {{"DISMETH", "4"}, {"CCDate", "bad"}}));
    spell.episodes.push_back(Episode());
    ASSERT_TRUE(processor.GroupSpell(spell));
    EXPECT_TRUE(spell.success);
    for (const Episode& day : spell.episodes) {
        EXPECT_TRUE(day.success);
        EXPECT_TRUE(day.errors.empty());
        EXPECT_EQ(ItemOr(day, "HRG"), "<absent>");
    }
    EXPECT_EQ(*spell.episodes[7].FindArray("CCAC"), (TextList{"", "99"}));
    EXPECT_EQ(ItemOr(spell.episodes[7], "DISMETH"), "9");
    // The dates are read only for a discharge method of "4".
    EXPECT_EQ(*spell.episodes[8].FindArray("CCAC"), (TextList{"99"}));
    EXPECT_EQ(ItemOr(spell.episodes[8], "DISMETH"), "");
    EXPECT_EQ(ItemOr(spell.episodes[8], "DISDATE"), "<absent>");
}

TEST_F(PCCProcessorTest, SpellWithoutEpisodesSucceeds) { EXPECT_TRUE(Group({}).success); }

}  // namespace
}  // namespace quorvane
