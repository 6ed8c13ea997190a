#include "modes/common/procedurecheck.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::Condition;
using testing::ReferenceBuilder;

class ProcedureCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.List("ProcHier", {{"A", 5}, {"B", 9}, {"C", 9}, {"M", -1}, {"N", 1}});
        data_.Groups("Core1", "OPCS", "N");  // present, no groups
    }

    bool Check(TextList procedures) {
        EXPECT_TRUE(check_.Prepare(data_.approachSite, data_));
        record_.Array("Procedure") = std::move(procedures);
        return check_.Apply(record_);
    }

    ReferenceBuilder data_;
    ProcedureCheck check_;
    ItemRecord record_;
};

TEST_F(ProcedureCheckTest, TheHighestRankedEarliestCodeDominates) {
    data_.AddOutcome("Core1", "OPCS", "B", "FA01A", "", data_.Always());
    EXPECT_TRUE(Check({"X", "A", "B", "C", "M"}));
    EXPECT_EQ(record_.Item("DGVP"), "B");
    EXPECT_EQ(record_.Item("GateTriggerPos"), "2");
    EXPECT_EQ(record_.Item("GateTriggerField"), "Procedure");
    EXPECT_EQ(record_.Item("ProcHRG"), "FA01A");
    EXPECT_TRUE(record_.errors.empty());
}

TEST_F(ProcedureCheckTest, WithoutARankedCodeNothingIsWritten) {
    for (const TextList& procedures : {TextList{}, TextList{"X", "", "M"}}) {
        record_ = ItemRecord();
        record_.Item("DGVP") = "earlier";
        record_.Item("GateTriggerField") = "Diagnosis";
        EXPECT_FALSE(Check(procedures));
        EXPECT_EQ(record_.Item("DGVP"), "earlier");
        EXPECT_EQ(record_.Item("GateTriggerField"), "Diagnosis");
        EXPECT_FALSE(record_.HasItem("GateTriggerPos"));
        EXPECT_FALSE(record_.HasItem("ProcHRG"));
    }
}

TEST_F(ProcedureCheckTest, ADominantCodeWithoutAnOutcomeIsStillTheDGVP) {
    data_.AddOutcome("Core1", "OPCS", "A", "FA01A", "", data_.WhenSexIs2());
    const std::pair<TextList, const char*> cases[] = {{{"X", "A"}, "A"}, {{"N"}, "N"}, {{"A", "C"}, "C"}};
    for (const auto& [procedures, dominant] : cases) {
        record_ = ItemRecord();
        record_.Item("SEX") = "1";
        EXPECT_FALSE(Check(procedures)) << dominant;
        EXPECT_EQ(record_.Item("DGVP"), dominant);
        EXPECT_EQ(record_.Item("GateTriggerField"), "Procedure");
        EXPECT_FALSE(record_.HasItem("ProcHRG"));
    }
}

TEST_F(ProcedureCheckTest, OutcomeErrorCodesRaiseUZ05AndUZ06Only) {
    struct Case {
        const char* output;
        const char* errorCode;
        MessageCode expected;
    };
    const Case cases[] = {
        {"FA01A", "UZ05", MessageCode::UZ05}, {"UZ01Z", "UZ05", MessageCode::UZ05},
        {"UZ01Z", "UZ06", MessageCode::UZ06}, {"UZ01Z", "UZ13", MessageCode::None},
        {"UZ01Z", "", MessageCode::None},     {"FA01A", "UZ05Z", MessageCode::None},
        {"FA01A", "UZ5", MessageCode::None},
    };
    for (const Case& c : cases) {
        data_.triggers.clear();
        data_.AddOutcome("Core1", "OPCS", "C", c.output, c.errorCode, data_.Always());
        record_ = ItemRecord();
        EXPECT_TRUE(Check({"A", "C"}));
        EXPECT_EQ(record_.Item("ProcHRG"), c.output);
        if (c.expected == MessageCode::None) {
            EXPECT_TRUE(record_.errors.empty()) << c.errorCode;
            continue;
        }
        ASSERT_EQ(record_.errors.size(), 1u) << c.errorCode;
        testing::ExpectError(record_.errors.front(), c.expected, "Procedure", "C", "1");
    }
}

TEST_F(ProcedureCheckTest, RulesPassOverTheDominantProcedureOnce) {
    const RuleDef* anotherB =
        data_.Rule("AnotherB", {Condition(RuleKind::DataItemInList, "Procedure", &data_.List("Bs", {{"B", 1}}))});
    data_.AddOutcome("Core1", "OPCS", "B", "FA01A", "", anotherB);
    EXPECT_FALSE(Check({"B"}));
    EXPECT_TRUE(Check({"B", "B"}));
    EXPECT_EQ(record_.Item("ProcHRG"), "FA01A");
}

TEST(ProcedureCheck, NeedsItsTableAndHierarchy) {
    ReferenceBuilder complete;
    complete.List("ProcHier", {{"A", 1}});
    complete.AddOutcome("Core1", "OPCS", "A", "FA01A", "", complete.Always());
    ReferenceBuilder noHierarchy;
    noHierarchy.triggers = complete.triggers;
    ReferenceBuilder otherField;
    otherField.List("ProcHier", {{"A", 1}});
    otherField.triggers["Core1"]["ICD"] = complete.triggers["Core1"]["OPCS"];

    ProcedureCheck never;
    ProcedureCheck failed;
    ASSERT_TRUE(failed.Prepare(complete.approachSite, complete));
    for (const ReferenceBuilder* data : {&noHierarchy, &otherField}) {
        EXPECT_FALSE(failed.Prepare(data->approachSite, *data));
        for (const ProcedureCheck* check : {&never, &failed}) {
            ItemRecord record;
            EXPECT_FALSE(check->Apply(record));
            EXPECT_TRUE(record.items.empty());
            EXPECT_TRUE(record.arrayItems.empty());
        }
    }
}

}  // namespace
}  // namespace quorvane
