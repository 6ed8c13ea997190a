#include "refdata/ruleengine.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class FindOutcomeTest : public ::testing::Test {
protected:
    FindOutcomeTest() {
        holds.conditions.resize(1);  // a single True condition
        fails.conditions.push_back(RuleCondition{RuleKind::DataItemInList, "SEX", ItemKind::Single, &empty, 1, 1, 0});
        procedureA.conditions.push_back(
            RuleCondition{RuleKind::DataItemInList, "Procedure", ItemKind::Array, &codeA, 1, 99, 0});
    }

    CodeList empty;
    CodeList codeA{{{"A", 1}}};
    RuleDef holds;
    RuleDef fails;
    RuleDef procedureA;
    const ApproachSiteLists approachSite;
    Episode record;

    OutcomeRef Find(const GateGroups& groups, bool useDgvp = false) {
        return FindOutcome(approachSite, record, groups, useDgvp);
    }
};

TEST_F(FindOutcomeTest, FirstHoldingOutcomeOfTheFirstHoldingGateWins) {
    const GateGroups groups = {
        {&fails, {{"G1", "", &holds}}},
        {&holds, {{"G2a", "", &fails}, {"G2b", "", nullptr}}},
        {&holds, {{"G3a", "UZ13", &fails}, {"G3b", "UZ05", &holds}, {"G3c", "", &holds}}},
        {&holds, {{"G4", "", &holds}}},
    };
    const OutcomeRef found = Find(groups);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.group, &groups[2]);
    EXPECT_EQ(found.outcome, &groups[2].outcomes[1]);
    EXPECT_EQ(found.outcome->errorCode, "UZ05");
}

TEST_F(FindOutcomeTest, NothingHoldsGivesNone) {
    EXPECT_FALSE(Find({}));
    const OutcomeRef none = Find({{&holds, {}}, {nullptr, {{"X", "", &holds}}}, {&fails, {{"Y", "", &holds}}}});
    EXPECT_FALSE(none);
    EXPECT_EQ(none.group, nullptr);
}

TEST_F(FindOutcomeTest, GatesWithTheSameRuleAreEvaluatedSeparatelyInOrder) {
    record.Array("Procedure") = {"A"};
    const GateGroups groups = {
        {&procedureA, {{"First", "", &fails}}},
        {&fails, {{"Other", "", &holds}}},
        {&procedureA, {{"Second", "", &procedureA}}},
    };
    const OutcomeRef found = Find(groups);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.outcome->output, "Second");
    // The flag reaches every evaluation: with DGVP "A" the only "A" is passed over.
    record.Item("DGVP") = "A";
    EXPECT_FALSE(Find(groups, true));
}

// The selection an explanation makes: the same outcome, and the first rule that failed on the way.
TEST_F(FindOutcomeTest, TheExplainedSelectionAlsoKeepsTheFirstRuleThatFailed) {
    RuleDef secondFails;
    secondFails.conditions = {holds.conditions.front(), fails.conditions.front()};
    const GateGroups failedGate = {{&fails, {{"A", "", &holds}}}, {&holds, {{"B", "", &secondFails}}}};
    const GateGroups failedRow = {{&holds, {{"A", "", &secondFails}, {"B", "", &fails}}}};
    const GateGroups laterMatch = {{&holds, {{"A", "", &fails}, {"B", "", &holds}}}};
    struct Case {
        const GateGroups* groups;
        const RuleOutcome* failedAt;  // the row named
        const RuleDef* rule;
        size_t condition;
    };
    const Case cases[] = {
        {&failedGate, &failedGate[0].outcomes[0], &fails, 1},
        {&failedRow, &failedRow[0].outcomes[0], &secondFails, 2},
        {&laterMatch, &laterMatch[0].outcomes[0], &fails, 1},
    };
    for (const Case& c : cases) {
        RuleFailure failure;
        const OutcomeRef found = FindOutcome(approachSite, record, *c.groups, false, failure);
        const OutcomeRef plain = Find(*c.groups);
        EXPECT_EQ(found.group, plain.group);
        EXPECT_EQ(found.outcome, plain.outcome);
        EXPECT_EQ(failure.group, &c.groups->front());
        EXPECT_EQ(failure.outcome, c.failedAt);
        EXPECT_EQ(failure.rule, c.rule);
        EXPECT_EQ(failure.condition, c.condition);
    }
}

TEST_F(FindOutcomeTest, RuleFaultsPropagate) {
    RuleDef faulty;
    faulty.conditions.push_back(
        RuleCondition{RuleKind::NestedDGVPInList, "Procedure", ItemKind::Array, &codeA, 1, 1, 0});
    EXPECT_THROW(Find({{&holds, {{"X", "", &faulty}}}}), GroupingFault);
}

}  // namespace
}  // namespace quorvane
