#include "refdata/ruleengine.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>

#include "support/referencebuilder.h"

namespace quorvane {
namespace {

CodeList MakeList(std::initializer_list<std::pair<const char*, int32_t>> codes) {
    CodeList list;
    for (const auto& [code, value] : codes) list.codes[code] = value;
    return list;
}

using testing::Condition;

class RuleEngineTest : public ::testing::Test {
protected:
    // Approach and site codes are Y… and Z…; P… and Q… are neither.
    const CodeList approach = MakeList({{"Y3", -1}, {"Y4", -1}});
    const CodeList site = MakeList({{"Z2", -1}, {"Z2b", -1}});
    const CodeList codes = MakeList({{"A", 2}, {"B", 1}, {"N", -1}, {"Y3", 5}, {"Z2", 5}});
    const CodeList levels = MakeList({{"P1", 1}, {"P1b", 1}, {"Z2", 2}, {"Z2b", 2}, {"Y3", 3}, {"Y4", 4}});
    const ApproachSiteLists approachSite{&approach, &site};
    Episode record;

    bool Holds(const RuleCondition& condition, bool useDgvp = false) {
        RuleDef rule;
        rule.conditions.push_back(condition);
        return EvaluateRule(approachSite, record, &rule, useDgvp);
    }
    void SetTrigger(const char* field, const char* position) {
        record.Item("GateTriggerField") = field;
        record.Item("GateTriggerPos") = position;
    }
};

TEST_F(RuleEngineTest, WholeRuleIsTheConjunctionInFileOrder) {
    EXPECT_FALSE(EvaluateRule(approachSite, record, nullptr, false));
    const RuleDef empty;
    EXPECT_TRUE(EvaluateRule(approachSite, record, &empty, false));

    record.Array("Procedure") = {"Q"};
    RuleDef rule;
    rule.conditions = {Condition(RuleKind::True, "", nullptr),
                       Condition(RuleKind::DataItemInList, "Procedure", &codes)};
    EXPECT_FALSE(EvaluateRule(approachSite, record, &rule, false));
    // The first false condition stops the rule: the unevaluable kind after it is never reached.
    rule.conditions.push_back(Condition(RuleKind::DGVPInList, "Procedure", &codes));
    EXPECT_FALSE(EvaluateRule(approachSite, record, &rule, false));
    record.Array("Procedure") = {"A"};
    EXPECT_THROW(EvaluateRule(approachSite, record, &rule, false), GroupingFault);
}

TEST_F(RuleEngineTest, FirstFailingConditionCountsFromOne) {
    record.Array("Procedure") = {"Q"};
    const RuleCondition yes = Condition(RuleKind::True, "", nullptr);
    const RuleCondition no = Condition(RuleKind::DataItemInList, "Procedure", &codes);
    struct Case {
        std::vector<RuleCondition> conditions;
        size_t failing;
    };
    const Case cases[] = {{{}, 0}, {{yes, yes}, 0}, {{no, yes}, 1}, {{yes, yes, no, no}, 3}};
    for (const Case& c : cases) {
        RuleDef rule;
        rule.conditions = c.conditions;
        EXPECT_EQ(FirstFailingCondition(approachSite, record, rule, false), c.failing);
        EXPECT_EQ(EvaluateRule(approachSite, record, &rule, false), c.failing == 0);
    }
}

TEST_F(RuleEngineTest, UnevaluableKindsAreGroupingFaults) {
    for (RuleKind kind : {RuleKind::DGVPInList, RuleKind::NestedDGVPInList})
        EXPECT_THROW(Holds(Condition(kind, "DGVP", &codes)), GroupingFault);
}

TEST_F(RuleEngineTest, SingleItemIsLookedUpWithoutInsertion) {
    for (RuleKind kind : {RuleKind::DataItemInList, RuleKind::AllDataItemInList}) {
        Episode fresh;
        record.items = fresh.items;
        EXPECT_FALSE(Holds(Condition(kind, "SEX", &codes)));
        EXPECT_FALSE(Holds(Condition(kind, "DGVP", &codes)));
        EXPECT_TRUE(record.items.empty());
        record.Item("SEX") = "A";
        record.Item("DGVP") = "Q";
        EXPECT_TRUE(Holds(Condition(kind, "SEX", &codes)));
        EXPECT_FALSE(Holds(Condition(kind, "DGVP", &codes)));
        // Names outside the catalogue test nothing, even when the record has them.
        record.Item("Unheard") = "A";
        EXPECT_FALSE(Holds(Condition(kind, "Unheard", &codes)));
    }
}

TEST_F(RuleEngineTest, WindowLimitsTheArrayPositionsTested) {
    struct Case {
        TextList procedures;
        int32_t from;
        int32_t to;
        bool expected;
    };
    const Case cases[] = {
        {{"A", "Q", "Q", "A"}, 2, 3, false},
        {{"Q", "A", "Q", "Q"}, 2, 3, true},
        {{"Q", "Q", "B", "Q"}, 2, 3, true},
        {{"Q", "A"}, -5, 1, false},
        {{"A"}, 0, 1, true},
        {{"Q", "A"}, 2, INT32_MAX, true},
        {{"A", "A"}, 2, 1, false},
        {{}, 1, 10, false},
        {{"A"}, INT32_MIN, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        record.Array("Procedure") = c.procedures;
        EXPECT_EQ(Holds(Condition(RuleKind::DataItemInList, "Procedure", &codes, c.from, c.to)), c.expected)
            << c.from << ".." << c.to << " over " << c.procedures.size();
    }
    EXPECT_FALSE(Holds(Condition(RuleKind::DataItemInList, "Diagnosis", &codes)));
    EXPECT_EQ(record.FindArray("Diagnosis"), nullptr);
}

TEST_F(RuleEngineTest, DominantProcedureIsPassedOverOnceInProcedureWindows) {
    struct Case {
        TextList procedures;
        bool useDgvp;
        bool expected;
    };
    const Case cases[] = {
        {{"A"}, true, false},          {{"A", "A"}, true, true},  {{"A"}, false, true},
        {{"Q", "A", "B"}, true, true}, {{"A", "Q"}, true, false}, {{"Q", "Q"}, true, false},
    };
    record.Item("DGVP") = "A";
    for (const Case& c : cases) {
        record.Array("Procedure") = c.procedures;
        EXPECT_EQ(Holds(Condition(RuleKind::DataItemInList, "Procedure", &codes), c.useDgvp), c.expected);
    }
    // Only the item "Procedure" carries the exclusion for this kind.
    record.Array("Diagnosis") = {"A"};
    EXPECT_TRUE(Holds(Condition(RuleKind::DataItemInList, "Diagnosis", &codes), true));
}

TEST_F(RuleEngineTest, DominantProcedureIsReadByAccessOnlyWhenTheArrayIsPresent) {
    EXPECT_FALSE(Holds(Condition(RuleKind::DataItemInList, "Procedure", &codes), true));
    EXPECT_FALSE(record.HasItem("DGVP"));
    record.Array("Procedure") = {"A"};
    EXPECT_TRUE(Holds(Condition(RuleKind::DataItemInList, "Procedure", &codes), false));
    EXPECT_FALSE(record.HasItem("DGVP"));
    // Absent DGVP reads as empty: nothing is passed over.
    EXPECT_TRUE(Holds(Condition(RuleKind::DataItemInList, "Procedure", &codes), true));
    ASSERT_TRUE(record.HasItem("DGVP"));
    EXPECT_EQ(*record.FindItem("DGVP"), "");
}

TEST_F(RuleEngineTest, AllKindAlsoSearchesTheOldArrayWithAFreshExclusion) {
    struct Case {
        TextList current;
        TextList old;
        bool useDgvp;
        bool expected;
    };
    const Case cases[] = {
        {{"Q"}, {"B"}, false, true},     {{"Q"}, {"Q"}, false, false}, {{"A"}, {"A"}, true, false},
        {{"A"}, {"A", "A"}, true, true}, {{"A", "A"}, {}, true, true},
    };
    record.Item("DGVP") = "A";
    for (const Case& c : cases) {
        record.Array("Procedure") = c.current;
        record.Array("ProcedureOld") = c.old;
        EXPECT_EQ(Holds(Condition(RuleKind::AllDataItemInList, "Procedure", &codes), c.useDgvp), c.expected);
    }
    record.arrayItems.erase("ProcedureOld");
    record.Array("Procedure") = {"Q"};
    EXPECT_FALSE(Holds(Condition(RuleKind::AllDataItemInList, "Procedure", &codes)));
    // Without the array itself the old one is not consulted.
    record.arrayItems.erase("Procedure");
    record.Array("ProcedureOld") = {"B"};
    EXPECT_FALSE(Holds(Condition(RuleKind::AllDataItemInList, "Procedure", &codes)));
}

TEST_F(RuleEngineTest, SumsCompareTheWindowTotalWithTheThreshold) {
    struct Case {
        RuleKind kind;
        TextList procedures;
        int32_t from;
        int32_t to;
        int16_t threshold;
        bool expected;
    };
    const Case cases[] = {
        {RuleKind::SumListValues, {"A", "A"}, 1, 9, 3, true},
        {RuleKind::SumDistinctValues, {"A", "A"}, 1, 9, 3, false},
        {RuleKind::SumDistinctValues, {"A", "Q", "A", "B"}, 1, 9, 3, true},
        {RuleKind::SumListValues, {"A", "N"}, 1, 9, 2, false},
        {RuleKind::SumListValues, {"A", "N"}, 1, 9, 1, true},
        {RuleKind::SumDistinctValues, {"N", "N"}, 1, 9, -1, true},
        {RuleKind::SumDistinctValues, {"N", "N", "N"}, 1, 9, 0, false},
        {RuleKind::SumListValues, {"N", "N"}, 1, 9, -2, true},
        {RuleKind::SumListValues, {"N", "N"}, 1, 9, -1, false},
        {RuleKind::SumListValues, {}, 1, 9, 0, true},
        {RuleKind::SumListValues, {}, 1, 9, 1, false},
        {RuleKind::SumListValues, {"A", "A", "A"}, 2, 2, 3, false},
        {RuleKind::SumDistinctValues, {"B", "A", "A", "B"}, 2, 4, 3, true},
    };
    for (const Case& c : cases) {
        record.Array("Procedure") = c.procedures;
        EXPECT_EQ(Holds(Condition(c.kind, "Procedure", &codes, c.from, c.to, c.threshold)), c.expected)
            << static_cast<int>(c.kind) << " threshold " << c.threshold << " over " << c.procedures.size();
    }
    for (RuleKind kind : {RuleKind::SumListValues, RuleKind::SumDistinctValues})
        EXPECT_FALSE(Holds(Condition(kind, "Diagnosis", &codes, 1, 9, 0)));
}

TEST_F(RuleEngineTest, RelativeKindScansPastTheTriggerOverApproachAndSiteCodes) {
    struct Case {
        TextList procedures;
        const char* position;
        bool expected;
    };
    const CodeList target = MakeList({{"Z2", 0}, {"P1", 0}});
    const Case cases[] = {
        {{"T", "Y3", "Z2"}, "0", true}, {{"T", "Q", "Z2"}, "0", false}, {{"T", "", "Z2"}, "0", true},
        {{"T", "Y3"}, "0", false},      {{"Z2", "T"}, "1", false},      {{"Z2", "T", "Z2"}, "1", true},
        {{"Z2"}, "-1", true},           {{"T", "P1"}, "0", false},      {{"T", "Z2"}, " +0x", true},
        {{"T", "Z2"}, "7", false},
    };
    for (const Case& c : cases) {
        record.Array("Procedure") = c.procedures;
        SetTrigger("Procedure", c.position);
        EXPECT_EQ(Holds(Condition(RuleKind::RelDataItemInList, "Procedure", &target)), c.expected)
            << "position " << c.position << " over " << c.procedures.size();
    }
}

TEST_F(RuleEngineTest, NextKindTestsTheElementRightAfterTheTrigger) {
    struct Case {
        const char* position;
        bool expected;
    };
    record.Array("Diagnosis") = {"Q", "A", "Q"};
    const Case cases[] = {{"0", true}, {"1", false}, {"2", false}, {"-1", false}, {"-2", false}, {"2147483647", false}};
    for (const Case& c : cases) {
        SetTrigger("Diagnosis", c.position);
        EXPECT_EQ(Holds(Condition(RuleKind::NextDataItemInList, "Diagnosis", &codes)), c.expected) << c.position;
    }
    record.Array("Diagnosis") = {"A", "Q"};
    SetTrigger("Diagnosis", "-1");
    EXPECT_TRUE(Holds(Condition(RuleKind::NextDataItemInList, "Diagnosis", &codes)));
}

TEST_F(RuleEngineTest, TriggerKindsReadTheTriggerItemsOnlyWhenTheyApply) {
    for (RuleKind kind : {RuleKind::RelDataItemInList, RuleKind::NextDataItemInList}) {
        record = Episode();
        // Not an array item, or no array: nothing is read.
        EXPECT_FALSE(Holds(Condition(kind, "SEX", &codes)));
        EXPECT_FALSE(Holds(Condition(kind, "Procedure", &codes)));
        EXPECT_TRUE(record.items.empty());
        // Array present: the field is read by access; the position only when the field matches.
        record.Array("Procedure") = {"T", "A"};
        EXPECT_FALSE(Holds(Condition(kind, "Procedure", &codes)));
        EXPECT_TRUE(record.HasItem("GateTriggerField"));
        EXPECT_FALSE(record.HasItem("GateTriggerPos"));
        record.Item("GateTriggerField") = "Diagnosis";
        EXPECT_FALSE(Holds(Condition(kind, "Procedure", &codes)));
        EXPECT_FALSE(record.HasItem("GateTriggerPos"));
        // A matching field with an absent position reads an empty text, which is no number.
        record.Item("GateTriggerField") = "Procedure";
        EXPECT_THROW(Holds(Condition(kind, "Procedure", &codes)), GroupingFault);
        EXPECT_TRUE(record.HasItem("GateTriggerPos"));
    }
}

TEST_F(RuleEngineTest, TriggerPositionMustBeA32BitNumber) {
    record.Array("Procedure") = {"T", "Z2"};
    for (const char* bad : {"", "x1", "-", " + 1", "2147483648", "-2147483649", "99999999999999999999"}) {
        SetTrigger("Procedure", bad);
        for (RuleKind kind : {RuleKind::RelDataItemInList, RuleKind::NextDataItemInList})
            EXPECT_THROW(Holds(Condition(kind, "Procedure", &codes)), GroupingFault) << '"' << bad << '"';
    }
    for (const char* good : {"\t0", "0007", "-2147483648", "2147483647", "0abc"}) {
        SetTrigger("Procedure", good);
        EXPECT_NO_THROW(Holds(Condition(RuleKind::RelDataItemInList, "Procedure", &codes))) << good;
    }
}

TEST_F(RuleEngineTest, NestedScanCountsDistinctLevelsOfOneRun) {
    struct Case {
        TextList procedures;
        int16_t threshold;
        bool expected;
    };
    const Case cases[] = {
        {{"P1", "Z2", "Y3"}, 3, true},
        {{"P1", "Z2", "Q", "Y3"}, 3, false},
        {{"P1", "Z2", "Z2b", "Y3"}, 3, false},
        {{"P1", "", "Z2", "Y3"}, 3, true},
        {{"P1", "Y4", "Z2"}, 2, true},
        {{"P1", "Q", "P1b", "Z2"}, 2, true},
        {{"Z2", "P1", "Y3"}, 3, false},
        {{"P1"}, 1, true},
        {{"Z2"}, 1, false},
        {{"P1", "P1b"}, 2, false},
        {{"P1", "P1b", "Z2"}, 2, true},
        {{"Q"}, 0, true},
        {{"Q"}, -3, true},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        record.Array("Procedure") = c.procedures;
        EXPECT_EQ(Holds(Condition(RuleKind::NestedDataItemInList, "Procedure", &levels, 1, 99, c.threshold)),
                  c.expected)
            << "threshold " << c.threshold << " first " << (c.procedures.empty() ? "" : c.procedures[0]);
    }
    // No catalogue check: any array name is scanned.
    record.Array("Custom") = {"P1", "Z2"};
    EXPECT_TRUE(Holds(Condition(RuleKind::NestedDataItemInList, "Custom", &levels, 1, 99, 2)));
    EXPECT_FALSE(Holds(Condition(RuleKind::NestedDataItemInList, "Absent", &levels, 1, 99, 0)));
}

TEST_F(RuleEngineTest, NestedScanHonoursTheWindow) {
    record.Array("Procedure") = {"P1", "Q", "P1b", "Z2"};
    EXPECT_TRUE(Holds(Condition(RuleKind::NestedDataItemInList, "Procedure", &levels, 2, 4, 2)));
    EXPECT_FALSE(Holds(Condition(RuleKind::NestedDataItemInList, "Procedure", &levels, 1, 3, 2)));
    EXPECT_FALSE(Holds(Condition(RuleKind::NestedDataItemInList, "Procedure", &levels, 4, 4, 1)));
    // Threshold 0: true at the first element inside the window, false with nothing in it.
    EXPECT_TRUE(Holds(Condition(RuleKind::NestedDataItemInList, "Procedure", &levels, 4, 9, 0)));
    EXPECT_FALSE(Holds(Condition(RuleKind::NestedDataItemInList, "Procedure", &levels, 5, 9, 0)));
}

TEST_F(RuleEngineTest, NestedScanWithDominantProcedurePassesOverItOnceWhileIdle) {
    struct Case {
        TextList procedures;
        int16_t threshold;
        bool expected;
    };
    const Case cases[] = {
        {{"P1", "Z2"}, 2, false}, {{"P1", "P1", "Z2"}, 2, true}, {{"P1"}, 0, false},
        {{"P1", "Q"}, 0, true},   {{"Q", "P1", "Z2"}, 2, false}, {{"P1b", "P1", "Z2"}, 2, false},
    };
    record.Item("DGVP") = "P1";
    for (const Case& c : cases) {
        record.Array("Diagnosis") = c.procedures;
        EXPECT_EQ(Holds(Condition(RuleKind::NestedDataItemInList, "Diagnosis", &levels, 1, 99, c.threshold), true),
                  c.expected)
            << c.procedures.size() << " codes, threshold " << c.threshold;
    }
}

TEST_F(RuleEngineTest, ConditionWithoutAListHoldsNoCode) {
    record.Array("Procedure") = {"A", "P1"};
    record.Item("SEX") = "A";
    SetTrigger("Procedure", "0");
    struct Case {
        RuleKind kind;
        const char* item;
        int16_t threshold;
        bool expected;
    };
    const Case cases[] = {
        {RuleKind::DataItemInList, "Procedure", 0, false},
        {RuleKind::DataItemInList, "SEX", 0, false},
        {RuleKind::AllDataItemInList, "Procedure", 0, false},
        {RuleKind::RelDataItemInList, "Procedure", 0, false},
        {RuleKind::NextDataItemInList, "Procedure", 0, false},
        {RuleKind::SumListValues, "Procedure", 0, true},
        {RuleKind::SumDistinctValues, "Procedure", 1, false},
        {RuleKind::NestedDataItemInList, "Procedure", 1, false},
        {RuleKind::True, "", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Holds(Condition(c.kind, c.item, nullptr, 1, INT32_MAX, c.threshold)), c.expected)
            << static_cast<int>(c.kind);
}

TEST_F(RuleEngineTest, UnresolvedItemKindIsTakenFromTheCatalogue) {
    record.Array("Procedure") = {"A"};
    RuleCondition condition = Condition(RuleKind::DataItemInList, "Procedure", &codes);
    condition.itemKind = ItemKind::Unknown;
    EXPECT_TRUE(Holds(condition));
}

TEST(LoadApproachSite, AppendsApproachThenSite) {
    ReferenceData data;
    ApproachSiteLists lists;
    EXPECT_FALSE(LoadApproachSite(data, lists));
    EXPECT_TRUE(lists.empty());
    data.lists["Approach"];
    EXPECT_FALSE(LoadApproachSite(data, lists));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], data.FindList("Approach"));
    data.lists["Site"];
    lists.clear();
    EXPECT_TRUE(LoadApproachSite(data, lists));
    EXPECT_EQ(lists, (ApproachSiteLists{data.FindList("Approach"), data.FindList("Site")}));
    EXPECT_TRUE(LoadApproachSite(data, lists));
    EXPECT_EQ(lists.size(), 4u);
}

}  // namespace
}  // namespace quorvane
