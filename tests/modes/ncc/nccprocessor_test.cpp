#include "modes/ncc/nccprocessor.h"

#include <gtest/gtest.h>

#include <string>

#include "modes/common/preparechecks.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

using testing::ErrorTexts;
using testing::ItemOr;

ReferenceBuilder MakeNCCData() {
    ReferenceBuilder data;
    data.Allow("NCC_CCUF", {"01", "13"});
    data.Allow("DISMETH", {"1", "4"});
    data.Allow("CCAC", {"02", "03", "04", "05", "06", "07"});
    data.Allow("PerWtBand", {"0001_2000", "2001_9999"});
    for (int n = 0; n <= 45; ++n) {
        data.validationLists["Age_days"].values.insert(std::to_string(n));
        data.validationLists["GestLen"].values.insert(std::to_string(n));
    }
    data.List("NCCHier",
              {{"01", 9}, {"09", 8}, {"02", 5}, {"06", 5}, {"03", 4}, {"07", 3}, {"99", 1}, {"04", 0}, {"05", -1}});
    data.Trigger("NCC1", "CCAC", "01", "XA01Z");
    data.Trigger("NCC1", "CCAC", "09", "XA02Z");
    data.Trigger("NCC1", "CCAC", "02", "XA03Z");
    data.Trigger("NCC1", "CCAC", "03", "XA04Z", "UZ11");
    data.Trigger("NCC1", "CCAC", "06", "XA06Z", "UZ21");
    data.Trigger("NCC1", "CCAC", "04", "XA07Z", "UZ99");
    data.Trigger("NCC1", "CCAC", "99", "XA05Z");
    return data;
}

Episode Day(TextList codes, std::initializer_list<std::pair<const char*, const char*>> changes = {}) {
    return testing::WithItems(testing::MakeEpisode({{"CCDate", "20240301"},
                                                    {"DISDATE", "20240310"},
                                                    {"NCC_CCUF", "01"},
                                                    {"Age_days", "10"},
                                                    {"DISMETH", "1"},
                                                    {"GestLen", "40"},
                                                    {"PerWt", "3.1"}},
                                                   {{"CCAC", std::move(codes)}}),
                              changes);
}

using NCCProcessorTest = testing::PreparedModeTest<NCCProcessor, MakeNCCData>;

TEST(NCCProcessorPrepare, FailsWithoutEachTableItNeeds) {
    testing::ExpectPrepareNeedsEach<NCCProcessor>(
        MakeNCCData,
        {testing::MissingList("NCCHier"), testing::MissingTrigger("NCC1"), testing::MissingTrigger("NCC1", "CCAC")},
        Day({"02"}));
}

TEST(NCCProcessorPrepare, FillsTheFieldListsOnceAcrossRepeatedPrepares) {
    testing::ExpectFieldListsAfterTwoPrepares<NCCProcessor>(
        MakeNCCData(), {"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH", "GestLen", "PerWt", "CCAC"},
        {"HRG"});
}

TEST_F(NCCProcessorTest, AddsCodesForPrematurityDischargeAndMissingActivity) {
    struct Case {
        const char* name;
        Episode day;
        TextList codesAfter;
    };
    const Case cases[] = {
        {"nothing to add", Day({"02"}), {"02"}},
        {"gestation 33 at any age", Day({"02"}, {{"GestLen", "33"}, {"Age_days", "45"}}), {"02", "09"}},
        {"gestation 34 on day 7", Day({"02"}, {{"GestLen", "34"}, {"Age_days", "7"}}), {"02", "09"}},
        {"gestation 34 on day 8", Day({"02"}, {{"GestLen", "34"}, {"Age_days", "8"}}), {"02"}},
        {"gestation 35 on day 2", Day({"02"}, {{"GestLen", "35"}, {"Age_days", "2"}}), {"02", "09"}},
        {"gestation 35 on day 3", Day({"02"}, {{"GestLen", "35"}, {"Age_days", "3"}}), {"02"}},
        {"gestation 36 on day 2", Day({"02"}, {{"GestLen", "36"}, {"Age_days", "2"}}), {"02"}},
        {"low weight on day 2", Day({"02"}, {{"GestLen", "38"}, {"Age_days", "2"}, {"PerWt", "1.2"}}), {"02", "09"}},
        {"low weight on day 3", Day({"02"}, {{"GestLen", "38"}, {"Age_days", "3"}, {"PerWt", "1.2"}}), {"02"}},
        {"method 4 on the discharge day", Day({"02"}, {{"DISMETH", "4"}, {"DISDATE", "20240301"}}), {"02", "01"}},
        {"method 4 on another day", Day({"02"}, {{"DISMETH", "4"}}), {"02"}},
        {"unit 13 with code 03", Day({"02", "03"}, {{"NCC_CCUF", "13"}}), {"02", "03", "01"}},
        {"unit 13 without code 03", Day({"02"}, {{"NCC_CCUF", "13"}}), {"02"}},
        {"no codes", Day({}), {"99"}},
        {"no codes, premature, discharged",
         Day({}, {{"GestLen", "30"}, {"DISMETH", "4"}, {"DISDATE", "20240301"}}),
         {"99", "09", "01"}},
        {"a blank code is an element", Day({""}), {""}},
    };
    for (const Case& c : cases) {
        const Episode& day = Group({c.day}).episodes[0];
        EXPECT_EQ(*day.FindArray("CCAC"), c.codesAfter) << c.name;
        EXPECT_EQ(ItemOr(day, "DISMETH"), ItemOr(c.day, "DISMETH")) << c.name;
    }
}

TEST_F(NCCProcessorTest, GroupsADayFromItsDominantActivityCode) {
    struct Case {
        const char* name;
        Episode day;
        const char* dominant;
        const char* position;
        const char* hrg;
        const char* hrgError;
        std::vector<std::string> errors;
    };
    Episode withoutCodes = Day({});
    withoutCodes.arrayItems.erase("CCAC");
    const Case cases[] = {
        {"single code", Day({"02"}), "02", "0", "XA03Z", "<absent>", {}},
        {"earlier code wins a tie",
         Day({"07", "06", "02"}),
         "06",
         "1",
         "UZ01Z",
         "<absent>",
         {"CCAC|06|1|UZ21 - CCAC Inappropriate for NCC"}},
        {"added code can dominate", Day({"02"}, {{"GestLen", "30"}}), "09", "1", "XA02Z", "<absent>", {}},
        {"value 0 can win", Day({"04", "05"}), "04", "0", "XA07Z", "UZ99", {}},
        {"negative value never wins", Day({"05"}), "<absent>", "<absent>", "<absent>", "<absent>", {}},
        {"no entry for the code", Day({"05", "07"}), "07", "1", "<absent>", "<absent>", {}},
        {"absent codes get 99", withoutCodes, "99", "0", "XA05Z", "<absent>", {}},
        {"UZ11", Day({"07", "03"}), "03", "1", "UZ01Z", "<absent>", {"CCAC|03|1|UZ11 - Neonatal Critical Care Error"}},
    };
    for (const Case& c : cases) {
        const Episode& day = Group({c.day}).episodes[0];
        EXPECT_EQ(ItemOr(day, "DomCC"), c.dominant) << c.name;
        EXPECT_EQ(ItemOr(day, "GateTriggerPos"), c.position) << c.name;
        EXPECT_EQ(ItemOr(day, "GateTriggerField"), c.position[0] == '<' ? "<absent>" : "CCAC") << c.name;
        EXPECT_EQ(ItemOr(day, "HRG"), c.hrg) << c.name;
        EXPECT_EQ(ItemOr(day, "HRG_ERROR"), c.hrgError) << c.name;
        EXPECT_EQ(ErrorTexts(day), c.errors) << c.name;
        EXPECT_EQ(day.success, c.errors.empty()) << c.name;
        EXPECT_EQ(ItemOr(day, "GroupingMethodFlag"), c.errors.empty() ? "<absent>" : "U") << c.name;
        EXPECT_TRUE(spell.success) << c.name;
    }
}

TEST_F(NCCProcessorTest, InvalidDaysGetTheErrorHRGButLeaveTheSpellSuccessful) {
    struct Case {
        Episode day;
        std::vector<std::string> errors;
    };
    Episode unweighed = Day({"02"});
    unweighed.items.erase("PerWt");
    const Case cases[] = {
        {Day({"02"}, {{"PerWt", "1234"}}), {"PerWt|1234||is invalid"}},
        {Day({"02"}, {{"PerWt", "-1.5"}}), {"PerWt|-1.5||is invalid"}},
        {Day({"02"}, {{"PerWt", ""}}), {"PerWt|||is blank"}},
        {unweighed, {"PerWt|||is blank"}},
        {Day({"02"}, {{"Age_days", "x"}, {"GestLen", "99"}}), {"Age_days|x||is invalid", "GestLen|99||is invalid"}},
        {Day({"02"}, {{"CCDate", "20230229"}, {"DISDATE", ""}}), {"CCDate|20230229||is invalid", "DISDATE|||is blank"}},
        {Day({"02", "zz"}), {"CCAC|zz|1|is invalid"}},
    };
    for (const Case& c : cases) {
        spell.episodes = {Day({"02"}), c.day};
        ASSERT_TRUE(processor.GroupSpell(spell));
        EXPECT_TRUE(spell.success);
        EXPECT_TRUE(spell.episodes[0].success);
        EXPECT_EQ(ItemOr(spell.episodes[0], "HRG"), "XA03Z");
        const Episode& day = spell.episodes[1];
        EXPECT_EQ(ErrorTexts(day), c.errors);
        EXPECT_FALSE(day.success);
        EXPECT_EQ(ItemOr(day, "HRG"), "UZ01Z");
        EXPECT_EQ(ItemOr(day, "GroupingMethodFlag"), "U");
        EXPECT_EQ(ItemOr(day, "DomCC"), "<absent>");
    }
}

TEST_F(NCCProcessorTest, InvalidAgeAndGestationAreReplacedWithZero) {
    const Episode& day = Group({Day({"02"}, {{"Age_days", "x"}, {"GestLen", "99"}})}).episodes[0];
    EXPECT_EQ(ItemOr(day, "Age_days"), "0");
    EXPECT_EQ(ItemOr(day, "GestLen"), "0");
}

TEST_F(NCCProcessorTest, SpellSuccessFollowsTheSpellsOwnErrors) {
    spell.episodes = {};
    ASSERT_TRUE(processor.GroupSpell(spell));
    EXPECT_TRUE(spell.success);

    spell.AddError(MakeError("SPELL", "", MessageCode::Invalid, ErrorSection::Spell));
    spell.episodes = {Day({"02"})};
    ASSERT_TRUE(processor.GroupSpell(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_TRUE(spell.episodes[0].success);
}

TEST(NCCProcessorUnprepared, BandsTheWeightAndCreatesCodesOnly) {
    NCCProcessor processor;
    Spell spell;
    spell.episodes = {Day({}, {{"GestLen", "20"}, {"PerWt", "1.1"}}), Episode()};
    ASSERT_TRUE(processor.GroupSpell(spell));
    EXPECT_TRUE(spell.success);
    EXPECT_EQ(ItemOr(spell.episodes[0], "PerWtBand"), "0001_2000");
    EXPECT_TRUE(spell.episodes[0].FindArray("CCAC")->empty());
    EXPECT_TRUE(spell.episodes[1].FindArray("CCAC")->empty());
    EXPECT_EQ(ItemOr(spell.episodes[1], "PerWtBand"), "<absent>");
    for (const Episode& day : spell.episodes) {
        EXPECT_TRUE(day.success);
        EXPECT_TRUE(day.errors.empty());
        EXPECT_EQ(ItemOr(day, "HRG"), "<absent>");
    }
}

}  // namespace
}  // namespace quorvane
