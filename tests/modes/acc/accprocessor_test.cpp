#include "modes/acc/accprocessor.h"

#include <gtest/gtest.h>

#include "modes/common/preparechecks.h"
#include "modes/common/referencefixture.h"

namespace quorvane {
namespace {

using test::ErrorTexts;
using test::ItemOrAbsent;

ReferenceData MakeACCData() {
    ReferenceData data;
    test::AddApproachSite(data);
    test::AddValidationList(data, "ACC_CCUF", {"01", "02", "03", "04", "05"});
    test::AddValidationList(data, "ACCDays", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "2147483647", "-5"});
    const CodeList* positive = test::AddCodeList(data, "Positive", {{"1", -1}, {"2", -1}, {"3", -1}});
    const CodeList* none = test::AddCodeList(data, "None", {});
    // Level 3 days sit at position 10 of ACCDays.
    test::AddTrigger(data, "ACC1", "ACC_CCUF", "01", "XC01Z", "",
                     test::InListRule(data, "Level3", "ACCDays", positive, 10, 10));
    test::AddTrigger(data, "ACC1", "ACC_CCUF", "01", "XC07Z");
    test::AddTrigger(data, "ACC1", "ACC_CCUF", "02", "XC99Z", "UZ13");
    test::AddTrigger(data, "ACC1", "ACC_CCUF", "05", "XC97Z", "UZ13Z");
    test::AddTrigger(data, "ACC1", "ACC_CCUF", "03", "XC98Z", "", test::InListRule(data, "Never", "ACCDays", none));
    return data;
}

using ACCProcessorTest = test::PreparedModeTest<ACCProcessor, MakeACCData>;

TEST(ACCProcessorPrepare, FailsWithoutEachTableItNeeds) {
    test::ExpectPrepareNeedsEach<ACCProcessor>(MakeACCData,
                                               {test::MissingTrigger("ACC1"), test::MissingTrigger("ACC1", "ACC_CCUF")},
                                               test::MakeEpisode({{"ACC_CCUF", "01"}}));
}

TEST(ACCProcessorPrepare, FillsTheFieldListsOnceAcrossRepeatedPrepares) {
    test::ExpectFieldListsAfterTwoPrepares<ACCProcessor>(
        MakeACCData(),
        {"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date",
         "CC_Discharge_Date"},
        {"HRG", "Calc_CC_Days", "Flag"});
}

TEST_F(ACCProcessorTest, GroupsOnePeriod) {
    struct Case {
        const char* name;
        Episode episode;
        const char* hrg;
        const char* days;
        const char* flag;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"same day",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "1",
         "<absent>",
         {}},
        {"level 3 day at position 10",
         test::MakeEpisode(
             {{"ACC_CCUF", "01"}, {"CCL3D", "1"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240302"}}),
         "XC01Z",
         "2",
         "<absent>",
         {}},
        {"discharge before start",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240302"}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"29 February of a common year",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20230229"}, {"CC_Discharge_Date", "20230301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"29 February of a leap year",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240229"}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "2",
         "<absent>",
         {}},
        {"7-character date counts one day",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "2024030"}, {"CC_Discharge_Date", "20240310"}}),
         "XC07Z",
         "1",
         "<absent>",
         {}},
        {"7-character date with two level days",
         test::MakeEpisode(
             {{"ACC_CCUF", "01"}, {"CCL2D", "2"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "2024031"}}),
         "XC07Z",
         "1",
         "F",
         {}},
        {"discharge date absent",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"no dates with negative counts",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CCL2D", "-5"}, {"BRSD", "-5"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"start date empty",
         test::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", ""}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"level days exceed the period",
         test::MakeEpisode({{"ACC_CCUF", "01"},
                            {"CCL2D", "3"},
                            {"CCL3D", "2"},
                            {"CC_Start_Date", "20240301"},
                            {"CC_Discharge_Date", "20240304"}}),
         "XC01Z",
         "4",
         "F",
         {}},
        {"support days exceed level days",
         test::MakeEpisode({{"ACC_CCUF", "01"},
                            {"BRSD", "2"},
                            {"ARSD", "1"},
                            {"CCL2D", "2"},
                            {"CC_Start_Date", "20240301"},
                            {"CC_Discharge_Date", "20240310"}}),
         "XC07Z",
         "10",
         "F",
         {}},
        {"day counts that fit",
         test::MakeEpisode({{"ACC_CCUF", "01"},
                            {"BRSD", "1"},
                            {"ARSD", "1"},
                            {"CCL2D", "1"},
                            {"CCL3D", "1"},
                            {"CC_Start_Date", "20240301"},
                            {"CC_Discharge_Date", "20240302"}}),
         "XC01Z",
         "2",
         "<absent>",
         {}},
        {"sums wrap around in 32 bits",
         test::MakeEpisode({{"ACC_CCUF", "01"},
                            {"BRSD", "2147483647"},
                            {"ARSD", "2147483647"},
                            {"CCL2D", "2147483647"},
                            {"CCL3D", "2147483647"},
                            {"CC_Start_Date", "20240301"},
                            {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "1",
         "<absent>",
         {}},
        {"invalid BRSD is replaced before the count",
         test::MakeEpisode(
             {{"ACC_CCUF", "01"}, {"BRSD", "5x"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "UZ01Z",
         "1",
         "<absent>",
         {"BRSD|5x||is invalid"}},
        {"blank unit function",
         test::MakeEpisode({{"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "UZ01Z",
         "1",
         "<absent>",
         {"ACC_CCUF|||is blank"}},
        {"outcome with UZ13",
         test::MakeEpisode({{"ACC_CCUF", "02"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "UZ01Z",
         "1",
         "<absent>",
         {"ACC_CCUF|02||UZ13 - ACC grouping error"}},
        {"only the exact code UZ13 is an error",
         test::MakeEpisode({{"ACC_CCUF", "05"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "XC97Z",
         "1",
         "<absent>",
         {}},
        {"no outcome holds",
         test::MakeEpisode({{"ACC_CCUF", "03"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "<absent>",
         "1",
         "<absent>",
         {}},
        {"no trigger entry",
         test::MakeEpisode({{"ACC_CCUF", "04"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "<absent>",
         "1",
         "<absent>",
         {}},
    };
    for (const Case& c : cases) {
        Spell& result = Group({c.episode});
        const Episode& episode = result.episodes[0];
        EXPECT_EQ(ItemOrAbsent(episode, "HRG"), c.hrg) << c.name;
        EXPECT_EQ(ItemOrAbsent(episode, "Calc_CC_Days"), c.days) << c.name;
        EXPECT_EQ(ItemOrAbsent(episode, "Flag"), c.flag) << c.name;
        EXPECT_EQ(ErrorTexts(episode), c.errors) << c.name;
        EXPECT_EQ(episode.success, c.errors.empty()) << c.name;
        EXPECT_EQ(result.success, c.errors.empty()) << c.name;
    }
}

TEST_F(ACCProcessorTest, BuildsTheDayCountArrayInFixedOrderAfterValidation) {
    Spell& result = Group({test::MakeEpisode({{"ACC_CCUF", "01"},
                                              {"BCSD", "1"},
                                              {"ACSD", "2"},
                                              {"BRSD", "bad"},
                                              {"RSD", "5"},
                                              {"NSD", "6"},
                                              {"LSD", "8"},
                                              {"CCL2D", "9"},
                                              {"CCL3D", "nine"}})});
    const Episode& episode = result.episodes[0];
    EXPECT_EQ(*episode.FindArray("ACCDays"), (TextList{"1", "2", "0", "", "5", "6", "", "8", "9", "0"}));
    EXPECT_EQ(ErrorTexts(episode), (std::vector<std::string>{"BRSD|bad||is invalid", "CCL3D|nine||is invalid"}));
    // The counts read for the flag create the absent ones; the others, and the dates, stay absent.
    EXPECT_EQ(ItemOrAbsent(episode, "ARSD"), "");
    EXPECT_EQ(ItemOrAbsent(episode, "DSD"), "<absent>");
    EXPECT_EQ(ItemOrAbsent(episode, "CC_Start_Date"), "<absent>");
    EXPECT_EQ(ItemOrAbsent(episode, "CC_Discharge_Date"), "<absent>");
}

TEST_F(ACCProcessorTest, OneFailingEpisodeFailsTheSpellOnly) {
    Spell& result = Group({test::MakeEpisode({{"ACC_CCUF", "01"}}), test::MakeEpisode({{"ACC_CCUF", "zz"}})});
    EXPECT_TRUE(result.episodes[0].success);
    EXPECT_EQ(ItemOrAbsent(result.episodes[0], "HRG"), "XC07Z");
    EXPECT_FALSE(result.episodes[1].success);
    EXPECT_EQ(ItemOrAbsent(result.episodes[1], "HRG"), "UZ01Z");
    EXPECT_FALSE(result.success);
}

TEST_F(ACCProcessorTest, SpellWithoutEpisodesSucceeds) {
    EXPECT_TRUE(Group({}).success);
    EXPECT_TRUE(spell.items.empty());
}

TEST(ACCProcessorUnprepared, CountsDaysButNeitherValidatesNorGroups) {
    ACCProcessor processor;
    Spell spell;
    spell.episodes.push_back(test::MakeEpisode(
        {{"ACC_CCUF", "zz"}, {"BRSD", "bad"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240303"}}));
    ASSERT_TRUE(processor.GroupSpell(spell));
    const Episode& episode = spell.episodes[0];
    EXPECT_TRUE(episode.errors.empty());
    EXPECT_TRUE(episode.success);
    EXPECT_EQ(ItemOrAbsent(episode, "HRG"), "<absent>");
    EXPECT_EQ(ItemOrAbsent(episode, "Calc_CC_Days"), "3");
    EXPECT_EQ(episode.FindArray("ACCDays")->at(2), "bad");
}

}  // namespace
}  // namespace quorvane
