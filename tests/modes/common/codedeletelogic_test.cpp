#include "modes/common/codedeletelogic.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::Condition;
using testing::ReferenceBuilder;

// Marks as "0"/"1" per element, first element first.
std::string Marked(const MarkSet& marks) {
    std::string text;
    for (std::size_t i = 0; i < marks.size(); ++i) text += marks[i] ? '1' : '0';
    return text;
}

class CodeDeleteLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        listed_ = &data_.List("Listed", {{"L", 1}, {"AP1", 1}, {"ST1", 1}});
        levels_ = &data_.List("Levels", {{"N1", 1}, {"AP1", 2}, {"ST1", 3}});
        ASSERT_TRUE(logic_.Prepare(data_));
    }

    std::string Mark(const RuleCondition& condition, std::size_t trigger, const TextList& procedures, bool keepChain) {
        const RuleDef* rule = data_.Rule("Marking", {condition});
        MarkSet marks;
        logic_.MarkByRule(trigger, rule, procedures, marks, keepChain);
        return Marked(marks);
    }

    ReferenceBuilder data_;
    const CodeList* listed_ = nullptr;
    const CodeList* levels_ = nullptr;
    CodeDeleteLogic logic_;
};

TEST_F(CodeDeleteLogicTest, ListedCodesInTheWindowAndTheirChains) {
    struct Case {
        const char* name;
        int32_t from, to;
        bool keepChain;
        TextList procedures;
        const char* marked;
    };
    const Case cases[] = {
        {"window 2 to 3 only", 2, 3, false, {"L", "L", "L", "L"}, "0110"},
        {"without chain every listed code", 1, 99, false, {"L", "X", "L", "AP2", "L"}, "10101"},
        {"chain carries the approach and site codes, then stops",
         1,
         99,
         true,
         {"X", "L", "AP2", "AP1", "L", "AP2"},
         "011100"},
        {"a listed approach code starts no chain", 1, 99, true, {"AP1", "X", "L", "X"}, "1010"},
        {"a chain runs past the window", 1, 1, true, {"L", "AP2", "ST1", "L"}, "1110"},
        {"an empty element ends a chain", 1, 99, true, {"L", "", "AP2"}, "100"},
        {"nothing before the window", 3, 99, false, {"L", "L", "X"}, "000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Mark(Condition(RuleKind::DataItemInList, "Procedure", listed_, c.from, c.to), 0, c.procedures, c.keepChain),
            c.marked)
            << c.name;
}

TEST_F(CodeDeleteLogicTest, NestedKeepsOnlyTheLastUnbrokenGroup) {
    struct Case {
        const char* name;
        int32_t from, to;
        int16_t threshold;
        bool keepChain;
        TextList procedures;
        const char* marked;
    };
    const Case cases[] = {
        {"level 2 companions only", 1, 99, 2, false, {"N1", "AP1", "ST1"}, "110"},
        {"every companion with chain", 1, 99, 2, true, {"N1", "AP1", "ST1"}, "111"},
        {"a group another code follows is dropped", 1, 99, 2, true, {"N1", "AP1", "X"}, "000"},
        {"an empty element breaks the group", 1, 99, 2, true, {"N1", "", "AP1"}, "000"},
        {"a later group survives", 1, 99, 2, true, {"N1", "X", "N1", "AP2"}, "0011"},
        {"threshold 1 stops at the first level-1 code", 1, 99, 1, true, {"N1", "AP1", "N1"}, "100"},
        {"threshold 0 stops after the first position", 1, 99, 0, true, {"X", "N1", "AP1"}, "000"},
        {"threshold 0 keeps a group begun there", 1, 99, 0, true, {"N1", "AP1"}, "10"},
        {"the window end keeps the group", 1, 2, 2, true, {"N1", "AP1", "AP2"}, "110"},
        {"the window start", 2, 99, 2, true, {"N1", "N1", "ST1"}, "011"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mark(Condition(RuleKind::NestedDataItemInList, "Procedure", levels_, c.from, c.to, c.threshold), 0,
                       c.procedures, c.keepChain),
                  c.marked)
            << c.name;
}

TEST_F(CodeDeleteLogicTest, TriggerRelativeKinds) {
    struct Case {
        const char* name;
        RuleKind kind;
        std::size_t trigger;
        bool keepChain;
        TextList procedures;
        const char* marked;
    };
    const CodeList* site = data_.FindList("Site");
    const Case cases[] = {
        {"rel passes over unlisted approach codes",
         RuleKind::RelDataItemInList,
         0,
         false,
         {"T", "AP1", "ST1", "ST1"},
         "0010"},
        {"rel stops at another code even when listed", RuleKind::RelDataItemInList, 0, false, {"T", "X", "ST1"}, "000"},
        {"rel stops at an empty element", RuleKind::RelDataItemInList, 0, false, {"T", "", "ST1"}, "000"},
        {"rel with chain takes the next approach code",
         RuleKind::RelDataItemInList,
         1,
         true,
         {"X", "T", "AP1", "ST1"},
         "0010"},
        {"rel at the last element", RuleKind::RelDataItemInList, 1, true, {"X", "T"}, "00"},
        {"next listed", RuleKind::NextDataItemInList, 0, false, {"T", "ST1", "ST1"}, "010"},
        {"next unlisted", RuleKind::NextDataItemInList, 0, false, {"T", "AP1"}, "00"},
        {"next with chain", RuleKind::NextDataItemInList, 0, true, {"T", "X", "X"}, "010"},
        {"next at the last element", RuleKind::NextDataItemInList, 1, true, {"X", "T"}, "00"},
        {"trigger beyond the array", RuleKind::NextDataItemInList, 5, true, {"X", "T"}, "00"},
        {"all-items kind marks nothing", RuleKind::AllDataItemInList, 0, true, {"ST1", "ST1"}, "00"},
        {"sum kind marks nothing", RuleKind::SumListValues, 0, true, {"ST1", "ST1"}, "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mark(Condition(c.kind, "Procedure", site), c.trigger, c.procedures, c.keepChain), c.marked) << c.name;
}

TEST_F(CodeDeleteLogicTest, MarksOnlyProcedureConditionsThatHaveAList) {
    const TextList procedures = {"L", "L"};
    EXPECT_EQ(Mark(Condition(RuleKind::DataItemInList, "Diagnosis", listed_), 0, procedures, false), "00");
    EXPECT_EQ(Mark(Condition(RuleKind::DataItemInList, "ProcedureOld", listed_), 0, procedures, false), "00");
    EXPECT_EQ(Mark(Condition(RuleKind::DataItemInList, "Procedure", nullptr), 0, procedures, true), "00");
    EXPECT_EQ(Mark(Condition(RuleKind::NestedDataItemInList, "Procedure", nullptr, 1, 99, 2), 0, procedures, true),
              "00");
    EXPECT_EQ(Mark(Condition(RuleKind::RelDataItemInList, "Procedure", nullptr), 0, {"T", "AP1"}, false), "00");

    MarkSet marks;
    logic_.MarkByRule(0, nullptr, procedures, marks, true);
    EXPECT_EQ(Marked(marks), "");
}

TEST_F(CodeDeleteLogicTest, MarksOfSeveralConditionsAddUp) {
    const RuleDef* rule = data_.Rule("Two", {Condition(RuleKind::DataItemInList, "Procedure", listed_, 1, 1),
                                             Condition(RuleKind::NextDataItemInList, "Procedure", listed_)});
    MarkSet marks(4);
    marks.set(3);
    logic_.MarkByRule(1, rule, {"L", "T", "L", "X"}, marks, false);
    EXPECT_EQ(Marked(marks), "1011");
}

TEST_F(CodeDeleteLogicTest, DeleteCoveredBlanksTheTriggerAndTheCodesAfterIt) {
    const RuleDef* noProcedure = data_.Rule("NoProcedure", {Condition(RuleKind::True, "SEX", nullptr)});
    const RuleDef* coversB =
        data_.Rule("CoversB", {Condition(RuleKind::DataItemInList, "Procedure", &data_.List("B", {{"B", 1}}))});
    GateGroup group{noProcedure, {RuleOutcome{"HRG", "", noProcedure}}};
    GateGroup coveringGroup{coversB, {RuleOutcome{"HRG", "", noProcedure}}};
    struct Case {
        const char* name;
        std::size_t trigger;
        const GateGroup* group;
        TextList procedures;
        TextList expected;
    };
    const Case cases[] = {
        {"approach codes after the trigger, empty ones passed over",
         0,
         &group,
         {"T", "AP1", "", "X"},
         {"", "", "", "X"}},
        {"an approach code after an empty element",
         1,
         &group,
         {"X", "T", "", "ST1", "Y", "AP1"},
         {"X", "", "", "", "Y", "AP1"}},
        {"the last element", 2, &group, {"X", "AP1", "T"}, {"X", "AP1", ""}},
        {"the gate rule covers a later code and its chain",
         0,
         &coveringGroup,
         {"T", "X", "B", "ST1", "C"},
         {"", "X", "", "", "C"}},
        {"a trigger beyond the array", 7, &group, {"T", "AP1"}, {"T", "AP1"}},
    };
    for (const Case& c : cases) {
        TextList procedures = c.procedures;
        logic_.DeleteCovered(c.trigger, OutcomeRef{c.group, &c.group->outcomes.front()}, procedures);
        EXPECT_EQ(procedures, c.expected) << c.name;
    }

    // The outcome's rule is followed as well, with the chain: the next element goes whatever it is.
    const RuleDef* next = data_.Rule("Next", {Condition(RuleKind::NextDataItemInList, "Procedure", listed_)});
    GateGroup nextOutcome{noProcedure, {RuleOutcome{"HRG", "", next}}};
    TextList procedures = {"X", "T", "Y", "Z"};
    logic_.DeleteCovered(1, OutcomeRef{&nextOutcome, &nextOutcome.outcomes.front()}, procedures);
    EXPECT_EQ(procedures, (TextList{"X", "", "", "Z"}));
}

TEST(CodeDeleteLogic, DisabledWithoutApproachOrSiteList) {
    ReferenceBuilder full;
    ReferenceBuilder noSite;
    noSite.lists.erase("Site");
    ReferenceBuilder noApproach;
    noApproach.lists.erase("Approach");

    CodeDeleteLogic logic;
    ASSERT_TRUE(logic.Prepare(full));
    for (const ReferenceBuilder* missing : {&noSite, &noApproach}) {
        EXPECT_FALSE(logic.Prepare(*missing));
        const RuleDef* rule = full.Rule("Any", {Condition(RuleKind::NextDataItemInList, "Procedure", nullptr)});
        GateGroup group{rule, {RuleOutcome{"HRG", "", rule}}};
        TextList procedures = {"T", "AP1"};
        logic.DeleteCovered(0, OutcomeRef{&group, &group.outcomes.front()}, procedures);
        EXPECT_EQ(procedures, (TextList{"T", "AP1"}));
        MarkSet marks(2);
        logic.MarkByRule(0, rule, procedures, marks, true);
        EXPECT_TRUE(marks.none());
    }
}

}  // namespace
}  // namespace quorvane
