#include "modes/common/combinationstep.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::Condition;
using testing::ReferenceBuilder;

class CombinationStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(logic_.Prepare(data_));
        ASSERT_TRUE(step_.Prepare(data_.approachSite, logic_, data_));
    }

    const RuleDef* Covering(const std::string& name, std::initializer_list<std::pair<const char*, int32_t>> codes) {
        return data_.Rule(name, {Condition(RuleKind::DataItemInList, "Procedure", &data_.List(name, codes))});
    }

    TextList Combine(TextList procedures) {
        record_.Array("Procedure") = std::move(procedures);
        EXPECT_TRUE(step_.Apply(record_));
        return record_.Array("Procedure");
    }

    ReferenceBuilder data_;
    CodeDeleteLogic logic_;
    CombinationStep step_;
    ItemRecord record_;
};

TEST_F(CombinationStepTest, ReplacesTheTriggerAndBlanksWhatTheRuleMatched) {
    data_.combination["A"] = {RuleOutcome{"A+B", "", Covering("WithB", {{"B", 1}})}};
    EXPECT_EQ(Combine({"C", "A", "AP1", "B", "AP1"}), (TextList{"C", "A+B", "AP1", "", "AP1"}));
    EXPECT_EQ(record_.Item("GateTriggerField"), "Procedure");
    EXPECT_EQ(record_.Item("GateTriggerPos"), "1");
}

TEST_F(CombinationStepTest, ATriggerTheRuleMarksStillReceivesTheCombinationCode) {
    data_.combination["A"] = {RuleOutcome{"A+B", "", Covering("AOrB", {{"A", 1}, {"B", 1}})}};
    EXPECT_EQ(Combine({"A", "B"}), (TextList{"A+B", ""}));
}

TEST_F(CombinationStepTest, TheFirstOutcomeWhoseRuleHoldsWins) {
    data_.combination["A"] = {RuleOutcome{"A+X", "", Covering("WithX", {{"X", 1}})},
                              RuleOutcome{"A+B", "", Covering("WithB", {{"B", 1}})},
                              RuleOutcome{"A+all", "", data_.Always()}};
    EXPECT_EQ(Combine({"A", "B"}), (TextList{"A+B", ""}));
    EXPECT_EQ(Combine({"A", "C"}), (TextList{"A+all", "C"}));
}

TEST_F(CombinationStepTest, WithoutAHoldingRuleTheCodesStay) {
    data_.combination["A"] = {RuleOutcome{"A+X", "", Covering("WithX", {{"X", 1}})}};
    EXPECT_EQ(Combine({"C", "A"}), (TextList{"C", "A"}));
    EXPECT_EQ(record_.Item("GateTriggerPos"), "1");
}

TEST_F(CombinationStepTest, ABlankedCodeIsNotCombinedAgain) {
    data_.combination["A"] = {RuleOutcome{"A+B", "", Covering("WithB", {{"B", 1}})}};
    data_.combination["B"] = {RuleOutcome{"B+C", "", data_.Always()}};
    EXPECT_EQ(Combine({"A", "B", "C"}), (TextList{"A+B", "", "C"}));
    EXPECT_EQ(record_.Item("GateTriggerPos"), "0");
}

TEST_F(CombinationStepTest, RulesSeeTheTriggerPosition) {
    const RuleDef* nextIsB =
        data_.Rule("NextIsB", {Condition(RuleKind::NextDataItemInList, "Procedure", &data_.List("B", {{"B", 1}}))});
    data_.combination["A"] = {RuleOutcome{"A+B", "", nextIsB}};
    EXPECT_EQ(Combine({"B", "A", "B", "A"}), (TextList{"B", "A+B", "", "A"}));
}

TEST_F(CombinationStepTest, EmptyProcedureOnlyNamesTheTriggerField) {
    data_.combination[""] = {RuleOutcome{"never", "", data_.Always()}};
    EXPECT_TRUE(step_.Apply(record_));
    ASSERT_NE(record_.FindArray("Procedure"), nullptr);
    EXPECT_TRUE(record_.FindArray("Procedure")->empty());
    EXPECT_EQ(record_.Item("GateTriggerField"), "Procedure");
    EXPECT_FALSE(record_.HasItem("GateTriggerPos"));
}

TEST(CombinationStep, UnpreparedOrWithoutApproachAndSiteChangesNothing) {
    ReferenceBuilder data;
    data.combination["A"] = {RuleOutcome{"A+all", "", data.Always()}};
    CodeDeleteLogic logic;
    ASSERT_TRUE(logic.Prepare(data));
    ReferenceBuilder noApproach;
    noApproach.lists.erase("Approach");
    noApproach.combination = data.combination;

    CombinationStep never;
    CombinationStep failed;
    ASSERT_TRUE(failed.Prepare(data.approachSite, logic, data));
    EXPECT_FALSE(failed.Prepare(data.approachSite, logic, noApproach));
    for (const CombinationStep* step : {&never, &failed}) {
        ItemRecord record;
        record.Array("Procedure") = {"A"};
        EXPECT_FALSE(step->Apply(record));
        EXPECT_EQ(record.Array("Procedure"), (TextList{"A"}));
        EXPECT_TRUE(record.items.empty());
    }
}

}  // namespace
}  // namespace quorvane
