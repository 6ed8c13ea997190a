#include "modes/em/emprocessor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using namespace testing;

class EMProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.Allow("Age", {"30", "80"});
        data_.Allow("AEPatGroup", {"10", "20", "30"});
        data_.Allow("Invest", {"05", "06", "07", "08", "24"});
        data_.Allow("Treat", {"12", "13", "14", "99"});
        data_.Trigger("EM", "Combination", "I 05+T 12", "VB07Z");
        data_.Trigger("EM", "Combination", "I 06+T 12", "VB03Z");
        data_.Trigger("EM", "Combination", "I 07+T 13", "VB03Z");
        data_.Trigger("EM", "Combination", "I 24+T 12", "VB09Z");
        data_.Trigger("EM", "Combination", "I 05+T 99", "VB08Z");
        // A proper prefix sorts first; bytes compare unsigned, so a high byte sorts last.
        data_.Trigger("EM", "Combination", "I 08+T 12", "VB0");
        data_.Trigger("EM", "Combination", "I 08+T 13", "VB\xC3");
        data_.Trigger("EM", "Combination", "I 08+T 14", "VBZ");
        // Only for the elderly: the first group's gate fails for the young, the second has no rule that holds.
        data_.Trigger("EM", "Combination", "I 07+T 14", "VB01Z", "", nullptr, data_.ItemIn("Old", "Age", {"80"}));
        data_.Trigger("EM", "Combination", "I 07+T 14", "VB02Z", "", data_.ItemIn("Never", "Age", {"1"}));
        data_.Trigger("EM", "AEPatGroup", "20", "VB11Z");
        data_.Trigger("EM", "AEPatGroup", "30", "UZ01Z");
        ASSERT_TRUE(processor_.Prepare(data_));
    }

    Episode& Attendance(TextList invest, TextList treat, const char* age = "30") {
        Episode& episode = spell_.episodes.emplace_back();
        episode.Item("Age") = age;
        episode.Array("Invest") = std::move(invest);
        episode.Array("Treat") = std::move(treat);
        return episode;
    }

    ReferenceBuilder data_;
    EMProcessor processor_;
    Spell spell_;
};

TEST_F(EMProcessorTest, TheByteWiseSmallestHrgOfAllPairingsWinsAndNamesItsPairing) {
    struct Case {
        TextList invest, treat;
        const char* age;
        const char* hrg;
        const char* pinv;
        const char* ptre;
    };
    const Case cases[] = {
        {{"05", "06"}, {"12"}, "30", "VB03Z", "06", "12"},
        {{"06", "05"}, {"12"}, "30", "VB03Z", "06", "12"},
        // Equal HRGs: the first pairing in investigation-major order is recorded.
        {{"07", "06"}, {"12", "13"}, "30", "VB03Z", "07", "13"},
        {{"06", "07"}, {"13", "12"}, "30", "VB03Z", "06", "12"},
        {{}, {"13", "12"}, "30", "VB09Z", "24", "12"},
        {{"05"}, {}, "30", "VB08Z", "05", "99"},
        {{"08"}, {"13", "14", "12"}, "30", "VB0", "08", "12"},
        {{"08"}, {"13", "14"}, "30", "VBZ", "08", "14"},
        {{"07"}, {"14"}, "80", "VB01Z", "07", "14"},
        {{"07", "05"}, {"14", "12"}, "30", "VB07Z", "05", "12"},
    };
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = spell.episodes.emplace_back();
        episode.Item("Age") = c.age;
        episode.Array("Invest") = c.invest;
        episode.Array("Treat") = c.treat;
        ASSERT_TRUE(processor_.GroupSpell(spell));
        SCOPED_TRACE(c.hrg);
        EXPECT_EQ(ItemOr(episode, "HRG"), c.hrg);
        EXPECT_EQ(ItemOr(episode, "PINV"), c.pinv);
        EXPECT_EQ(ItemOr(episode, "PTRE"), c.ptre);
        EXPECT_TRUE(episode.errors.empty());
        EXPECT_TRUE(episode.success);
        EXPECT_TRUE(spell.success);
    }
}

TEST_F(EMProcessorTest, DefaultCodesStandInForAMissingSideAndAreValidated) {
    Episode& episode = Attendance({}, {"13"});
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    EXPECT_EQ(episode.Array("Invest"), TextList{"24"});
    // "I 24+T 13" is not a known pairing: the attendance is ungrouped without an error of its own.
    EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
    EXPECT_TRUE(episode.errors.empty());
    EXPECT_FALSE(episode.success);
    EXPECT_FALSE(spell_.success);

    data_.validationLists["Treat"].values.erase("99");
    ASSERT_TRUE(processor_.Prepare(data_));
    Spell spell;
    Episode& invalid = spell.episodes.emplace_back();
    invalid.Item("Age") = "30";
    invalid.Array("Invest") = {"05"};
    ASSERT_TRUE(processor_.GroupSpell(spell));
    EXPECT_EQ(invalid.Array("Treat"), TextList{"99"});
    ASSERT_EQ(invalid.errors.size(), 1u);
    EXPECT_EQ(invalid.errors[0].field, "Treat");
    EXPECT_EQ(invalid.errors[0].messageCode, MessageCode::Invalid);
    EXPECT_EQ(ItemOr(invalid, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOr(invalid, "PINV"), "<absent>") << "no pairing search after failed validation";
}

TEST_F(EMProcessorTest, AnAttendanceWithoutInvestigationsOrTreatmentsGetsTwoBlankErrors) {
    Episode& episode = spell_.episodes.emplace_back();
    episode.Item("Age") = "30";
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    ASSERT_EQ(episode.errors.size(), 2u);
    EXPECT_EQ(episode.errors[0].field, "Invest");
    EXPECT_EQ(episode.errors[1].field, "Treat");
    for (const GroupingError& error : episode.errors) {
        EXPECT_EQ(error.messageCode, MessageCode::Blank);
        EXPECT_EQ(error.index, "0");
        EXPECT_EQ(error.value, "");
        EXPECT_EQ(error.section, ErrorSection::Episode);
    }
    EXPECT_TRUE(episode.Array("Invest").empty());
    EXPECT_TRUE(episode.Array("Treat").empty());
    EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
    EXPECT_FALSE(spell_.success);
}

TEST_F(EMProcessorTest, ThePatientGroupTableReplacesTheHrgUnlessItGivesTheErrorHrg) {
    struct Case {
        const char* patientGroup;  // null: absent
        const char* hrg;
    };
    const Case cases[] = {{"20", "VB11Z"}, {"30", "VB03Z"}, {"10", "VB03Z"}, {nullptr, "VB03Z"}};
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = spell.episodes.emplace_back();
        episode.Item("Age") = "30";
        if (c.patientGroup != nullptr) episode.Item("AEPatGroup") = c.patientGroup;
        episode.Array("Invest") = {"06"};
        episode.Array("Treat") = {"12"};
        ASSERT_TRUE(processor_.GroupSpell(spell));
        EXPECT_EQ(ItemOr(episode, "HRG"), c.hrg) << ItemOr(episode, "AEPatGroup");
        EXPECT_EQ(ItemOr(episode, "PINV"), "06");
        EXPECT_EQ(ItemOr(episode, "PTRE"), "12");
        EXPECT_TRUE(spell.success);
    }

    // Without an HRG from the pairings the table is not consulted.
    Episode& unpaired = Attendance({"06"}, {"13"});
    unpaired.Item("AEPatGroup") = "20";
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    EXPECT_EQ(ItemOr(unpaired, "HRG"), "UZ01Z");
}

TEST_F(EMProcessorTest, HundredsOfPairingsAreAllConsidered) {
    TextList invest(300, "05"), treat(300, "14");
    invest.back() = "06";
    treat.back() = "12";
    Episode& episode = Attendance(invest, treat);
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    EXPECT_EQ(ItemOr(episode, "HRG"), "VB03Z");
    EXPECT_EQ(ItemOr(episode, "PINV"), "06");
    EXPECT_EQ(ItemOr(episode, "PTRE"), "12");
}

TEST_F(EMProcessorTest, ASpellWithoutEpisodesSucceeds) {
    EXPECT_TRUE(processor_.GroupSpell(spell_));
    EXPECT_TRUE(spell_.success);
    EXPECT_TRUE(spell_.errors.empty());
}

TEST(EMProcessor, NeverPreparedLeavesTheAttendanceUngroupedWithoutFailing) {
    EMProcessor processor;
    Spell spell;
    Episode& episode = spell.episodes.emplace_back();
    episode.Array("Invest") = {"05"};
    episode.Array("Treat") = {"12"};
    EXPECT_TRUE(processor.GroupSpell(spell));
    EXPECT_EQ(episode.Item("HRG"), "UZ01Z");
    EXPECT_FALSE(episode.success);
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(episode.FindItem("PINV"), nullptr);
}

TEST(EMProcessor, PrepareNeedsBothTriggerFieldsAndTheApproachAndSiteLists) {
    const char* const needs[] = {"Combination", "AEPatGroup", "Approach", "Site"};
    for (const char* missing : needs) {
        ReferenceBuilder data;
        data.Trigger("EM", "Combination", "I 05+T 12", "VB07Z");
        data.Trigger("EM", "AEPatGroup", "20", "VB11Z");
        data.triggers["EM"].erase(missing);
        data.lists.erase(missing);
        EMProcessor processor;
        EXPECT_FALSE(processor.Prepare(data)) << missing;
        EXPECT_TRUE(processor.GetInputEpisodeFields()->empty()) << missing;
    }
}

TEST(EMProcessor, RepeatedPrepareFillsTheFieldListsOnce) {
    ReferenceBuilder data;
    data.Trigger("EM", "Combination", "I 05+T 12", "VB07Z");
    data.Trigger("EM", "AEPatGroup", "20", "VB11Z");
    EMProcessor processor;
    ASSERT_TRUE(processor.Prepare(data));
    ASSERT_TRUE(processor.Prepare(data));
    EXPECT_EQ(*processor.GetInputEpisodeFields(), (FieldList{"Age", "AEPatGroup", "Invest", "Treat"}));
    EXPECT_EQ(*processor.GetOutputEpisodeFields(), FieldList{"HRG"});
    EXPECT_TRUE(processor.GetInputSpellFields()->empty());
    EXPECT_TRUE(processor.GetOutputSpellFields()->empty());
}

}  // namespace
}  // namespace quorvane
