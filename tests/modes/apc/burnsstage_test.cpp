#include "modes/apc/burnsstage.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

class BurnsStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.AddOutcome("Core3", "HRG6", "JB01", "JB01A", "", data_.Always());
        data_.AddOutcome("Core3", "HRG6", "JB02", "JB02A", "", data_.WhenSexIs2());
        data_.AddOutcome("Core3", "HRG6", "UZ15", "JB15A", "", data_.Always());
    }

    // One burns outcome that always holds.
    bool Apply(const std::string& output, const std::string& errorCode) {
        data_.Groups("Core7", "Default",
                     "0") = {GateGroup{data_.Always(), {RuleOutcome{output, errorCode, data_.Always()}}}};
        EXPECT_TRUE(stage_.Prepare(data_.approachSite, data_));
        record_ = ItemRecord();
        record_.Item("SEX") = "1";
        return stage_.Apply(record_);
    }

    ReferenceBuilder data_;
    BurnsStage stage_;
    ItemRecord record_;
};

TEST_F(BurnsStageTest, AnOrdinaryOutcomeIsRefinedThroughTheEntryItNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"JB01", "JB01A"},  // refined
        {"JB02", "JBxx"},   // the entry's rules do not hold
        {"JB99", "JBxx"},   // no entry
        {"", "JBxx"},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_TRUE(Apply("JBxx", key));
        EXPECT_EQ(record_.Item("BurnHRG"), expected) << key;
        EXPECT_TRUE(record_.errors.empty());
    }
}

TEST_F(BurnsStageTest, AnErrorHRGIsKeptAndOnlyUZ15RaisesAnError) {
    EXPECT_TRUE(Apply("UZ01Z", "UZ15"));
    EXPECT_EQ(record_.Item("BurnHRG"), "UZ01Z");
    ASSERT_EQ(record_.errors.size(), 1u);
    testing::ExpectError(record_.errors.front(), MessageCode::UZ15, "Diagnosis", "", "");

    for (const char* errorCode : {"UZ01", "UZ15Z", "JB01", ""}) {
        EXPECT_TRUE(Apply("UZ01Z", errorCode));
        EXPECT_EQ(record_.Item("BurnHRG"), "UZ01Z") << errorCode;
        EXPECT_TRUE(record_.errors.empty()) << errorCode;
    }
}

TEST_F(BurnsStageTest, WithoutAHoldingOutcomeNothingIsWritten) {
    data_.Groups("Core7", "Default", "0") = {GateGroup{data_.WhenSexIs2(), {RuleOutcome{"JB01A", "", data_.Always()}}},
                                             GateGroup{data_.Always(), {RuleOutcome{"JB02A", "", data_.WhenSexIs2()}}}};
    ASSERT_TRUE(stage_.Prepare(data_.approachSite, data_));
    record_.Item("SEX") = "1";
    EXPECT_FALSE(stage_.Apply(record_));
    EXPECT_EQ(record_.items.size(), 1u);
    EXPECT_TRUE(record_.errors.empty());
}

TEST(BurnsStage, NeedsTheDefaultGroupsAndTheRefinements) {
    ReferenceBuilder full;
    full.Groups("Core7", "Default", "0").push_back(GateGroup{full.Always(), {RuleOutcome{"JB01A", "", full.Always()}}});
    full.Groups("Core3", "HRG6", "JB01");
    ReferenceBuilder otherValue;
    otherValue.triggers = full.triggers;
    otherValue.triggers["Core7"]["Default"].erase("0");
    otherValue.Groups("Core7", "Default", "1");
    ReferenceBuilder noRefinements;
    noRefinements.triggers = full.triggers;
    noRefinements.triggers.erase("Core3");

    BurnsStage never;
    BurnsStage failed;
    ASSERT_TRUE(failed.Prepare(full.approachSite, full));
    for (const ReferenceBuilder* data : {&otherValue, &noRefinements}) {
        EXPECT_FALSE(failed.Prepare(data->approachSite, *data));
        for (const BurnsStage* stage : {&never, &failed}) {
            ItemRecord record;
            EXPECT_FALSE(stage->Apply(record));
            EXPECT_TRUE(record.items.empty());
        }
    }
}

}  // namespace
}  // namespace quorvane
