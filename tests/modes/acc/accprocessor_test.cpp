#include "modes/acc/accprocessor.h"

#include <gtest/gtest.h>

#include "modes/common/preparechecks.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

using testing::ErrorTexts;
using testing::ItemOr;

ReferenceBuilder MakeACCData() {
    ReferenceBuilder data;
    data.Allow("ACC_CCUF", {"01", "02", "03", "04", "05"});
    data.Allow("ACCDays", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "2147483647", "-5"});
    const CodeList* positive = &data.List("Positive", {{"1", -1}, {"2", -1}, {"3", -1}});
    const CodeList* none = &data.List("None", {});
    // Level 3 days sit at position 10 of ACCDays.
    data.Trigger("ACC1", "ACC_CCUF", "01", "XC01Z", "", data.InList("Level3", "ACCDays", positive, 10, 10));
    data.Trigger("ACC1", "ACC_CCUF", "01", "XC07Z");
    data.Trigger("ACC1", "ACC_CCUF", "02", "XC99Z", "UZ13");
    data.Trigger("ACC1", "ACC_CCUF", "05", "XC97Z", "UZ13Z");
    data.Trigger("ACC1", "ACC_CCUF", "03", "XC98Z", "", data.InList("Never", "ACCDays", none));
    return data;
}

using ACCProcessorTest = testing::PreparedModeTest<ACCProcessor, MakeACCData>;

TEST(ACCProcessorPrepare, FailsWithoutEachTableItNeeds) {
    testing::ExpectPrepareNeedsEach<ACCProcessor>(
        MakeACCData, {testing::MissingTrigger("ACC1"), testing::MissingTrigger("ACC1", "ACC_CCUF")},
        testing::MakeEpisode({{"ACC_CCUF", "01"}}));
}

TEST(ACCProcessorPrepare, FillsTheFieldListsOnceAcrossRepeatedPrepares) {
    testing::ExpectFieldListsAfterTwoPrepares<ACCProcessor>(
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
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "1",
         "<absent>",
         {}},
        {"level 3 day at position 10",
         testing::MakeEpisode(
             {{"ACC_CCUF", "01"}, {"CCL3D", "1"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240302"}}),
         "XC01Z",
         "2",
         "<absent>",
         {}},
        {"discharge before start",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240302"}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"29 February of a common year",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20230229"}, {"CC_Discharge_Date", "20230301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"29 February of a leap year",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240229"}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "2",
         "<absent>",
         {}},
        {"7-character date counts one day",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "2024030"}, {"CC_Discharge_Date", "20240310"}}),
         "XC07Z",
         "1",
         "<absent>",
         {}},
        {"7-character date with two level days",
         testing::MakeEpisode(
             {{"ACC_CCUF", "01"}, {"CCL2D", "2"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "2024031"}}),
         "XC07Z",
         "1",
         "F",
         {}},
        {"discharge date absent",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20240301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"no dates with negative counts",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CCL2D", "-5"}, {"BRSD", "-5"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"start date empty",
         testing::MakeEpisode({{"ACC_CCUF", "01"}, {"CC_Start_Date", ""}, {"CC_Discharge_Date", "20240301"}}),
         "XC07Z",
         "-1",
         "F",
         {}},
        {"level days exceed the period",
         testing::MakeEpisode({{"ACC_CCUF", "01"},
                               {"CCL2D", "3"},
                               {"CCL3D", "2"},
                               {"CC_Start_Date", "20240301"},
                               {"CC_Discharge_Date", "20240304"}}),
         "XC01Z",
         "4",
         "F",
         {}},
        {"support days exceed level days",
         testing::MakeEpisode({{"ACC_CCUF", "01"},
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
         testing::MakeEpisode({{"ACC_CCUF", "01"},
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
         testing::MakeEpisode({{"ACC_CCUF", "01"},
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
         testing::MakeEpisode(
             {{"ACC_CCUF", "01"}, {"BRSD", "5x"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "UZ01Z",
         "1",
         "<absent>",
         {"BRSD|5x||is invalid"}},
        {"blank unit function",
         testing::MakeEpisode({{"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "UZ01Z",
         "1",
         "<absent>",
         {"ACC_CCUF|||is blank"}},
        {"outcome with UZ13",
         testing::MakeEpisode({{"ACC_CCUF", "02"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "UZ01Z",
         "1",
         "<absent>",
         {"ACC_CCUF|02||UZ13 - ACC grouping error"}},
        {"only the exact code UZ13 is an error",
         testing::MakeEpisode({{"ACC_CCUF", "05"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "XC97Z",
         "1",
         "<absent>",
         {}},
        {"no outcome holds",
         testing::MakeEpisode({{"ACC_CCUF", "03"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "<absent>",
         "1",
         "<absent>",
         {}},
        {"no trigger entry",
         testing::MakeEpisode({{"ACC_CCUF", "04"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240301"}}),
         "<absent>",
         "1",
         "<absent>",
         {}},
    };
    for (const Case& c : cases) {
        Spell& result = Group({c.episode});
        const Episode& episode = result.episodes[0];
        EXPECT_EQ(ItemOr(episode, "HRG"), c.hrg) << c.name;
        EXPECT_EQ(ItemOr(episode, "Calc_CC_Days"), c.days) << c.name;
        EXPECT_EQ(ItemOr(episode, "Flag"), c.flag) << c.name;
        EXPECT_EQ(ErrorTexts(episode), c.errors) << c.name;
        EXPECT_EQ(episode.success, c.errors.empty()) << c.name;
        EXPECT_EQ(result.success, c.errors.empty()) << c.name;
    }
}

TEST_F(ACCProcessorTest, BuildsTheDayCountArrayInFixedOrderAfterValidation) {
    Spell& result = Group({testing::MakeEpisode({{"ACC_CCUF", "01"},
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
    EXPECT_EQ(ItemOr(episode, "ARSD"), "");
    EXPECT_EQ(ItemOr(episode, "DSD"), "<absent>");
    EXPECT_EQ(ItemOr(episode, "CC_Start_Date"), "<absent>");
    EXPECT_EQ(ItemOr(episode, "CC_Discharge_Date"), "<absent>");
}

TEST_F(ACCProcessorTest, OneFailingEpisodeFailsTheSpellOnly) {
    Spell& result = Group({testing::MakeEpisode({{"ACC_CCUF", "01"}}), testing::MakeEpisode({{"ACC_CCUF", "zz"}})});
    EXPECT_TRUE(result.episodes[0].success);
    EXPECT_EQ(ItemOr(result.episodes[0], "HRG"), "XC07Z");
    EXPECT_FALSE(result.episodes[1].success);
    EXPECT_EQ(ItemOr(result.episodes[1], "HRG"), "UZ01Z");
    EXPECT_FALSE(result.success);
}

TEST_F(ACCProcessorTest, SpellWithoutEpisodesSucceeds) {
    EXPECT_TRUE(Group({}).success);
    EXPECT_TRUE(spell.items.empty());
}

TEST(ACCProcessorUnprepared, CountsDaysButNeitherValidatesNorGroups) {
    ACCProcessor processor;
    Spell spell;
    spell.episodes.push_back(testing::MakeEpisode(
        {{"ACC_CCUF", "zz"}, {"BRSD", "bad"}, {"CC_Start_Date", "20240301"}, {"CC_Discharge_Date", "20240303"}}));
    ASSERT_TRUE(processor.GroupSpell(spell));
    const Episode& episode = spell.episodes[0];
    EXPECT_TRUE(episode.errors.empty());
    EXPECT_TRUE(episode.success);
    EXPECT_EQ(ItemOr(episode, "HRG"), "<absent>");
    EXPECT_EQ(ItemOr(episode, "Calc_CC_Days"), "3");
    EXPECT_EQ(episode.FindArray("ACCDays")->at(2), "bad");
}

}  // namespace
}  // namespace quorvane
