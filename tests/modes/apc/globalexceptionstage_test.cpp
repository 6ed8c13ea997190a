#include "modes/apc/globalexceptionstage.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

TEST(GlobalExceptionStage, AssignsTheFirstHoldingOutcome) {
    ReferenceBuilder data;
    data.Groups("Core5", "Default", "0") = {GateGroup{data.WhenSexIs2(), {RuleOutcome{"AA22A", "", data.Always()}}},
                                            GateGroup{data.Always(), {RuleOutcome{"AA33A", "", data.Always()}}}};
    GlobalExceptionStage stage;
    ASSERT_TRUE(stage.Prepare(data.approachSite, data));
    const std::pair<const char*, const char*> cases[] = {{"2", "AA22A"}, {"1", "AA33A"}};
    for (const auto& [sex, expected] : cases) {
        ItemRecord record;
        record.Item("SEX") = sex;
        EXPECT_TRUE(stage.Apply(record));
        EXPECT_EQ(record.Item("ExceptHRG"), expected);
        EXPECT_TRUE(record.errors.empty());
        EXPECT_FALSE(record.HasItem("GateTriggerField"));
    }
}

TEST(GlobalExceptionStage, AnErrorHRGAddsTheGlobalExceptionError) {
    ReferenceBuilder data;
    data.AddOutcome("Core5", "Default", "0", "UZ01Z", "UZ05", data.Always());
    GlobalExceptionStage stage;
    ASSERT_TRUE(stage.Prepare(data.approachSite, data));
    ItemRecord record;
    EXPECT_TRUE(stage.Apply(record));
    EXPECT_EQ(record.Item("ExceptHRG"), "UZ01Z");
    ASSERT_EQ(record.errors.size(), 1u);
    testing::ExpectError(record.errors.front(), MessageCode::CustomText, "EPISODE",
                         "Global exception grouped to chaper U", "");
}

TEST(GlobalExceptionStage, NothingWithoutAHoldingOutcomeOrItsTable) {
    ReferenceBuilder data;
    data.AddGroup("Core5", "Default", "0", data.WhenSexIs2(), {RuleOutcome{"UZ01Z", "", data.Always()}});
    ReferenceBuilder otherValue;
    otherValue.triggers["Core5"]["Default"]["1"] = data.triggers["Core5"]["Default"]["0"];

    GlobalExceptionStage prepared;
    ASSERT_TRUE(prepared.Prepare(data.approachSite, data));
    GlobalExceptionStage never;
    GlobalExceptionStage failed;
    ASSERT_TRUE(failed.Prepare(data.approachSite, data));
    EXPECT_FALSE(failed.Prepare(otherValue.approachSite, otherValue));
    const std::pair<const GlobalExceptionStage*, const char*> cases[] = {
        {&prepared, "1"}, {&never, "2"}, {&failed, "2"}};
    for (const auto& [stage, sex] : cases) {
        ItemRecord record;
        record.Item("SEX") = sex;
        EXPECT_FALSE(stage->Apply(record));
        EXPECT_FALSE(record.HasItem("ExceptHRG"));
        EXPECT_TRUE(record.errors.empty());
    }
}

}  // namespace
}  // namespace quorvane
