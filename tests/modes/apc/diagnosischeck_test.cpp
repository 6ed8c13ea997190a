#include "modes/apc/diagnosischeck.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::Condition;
using testing::ReferenceBuilder;

class DiagnosisCheckTest : public ::testing::Test {
protected:
    bool Check(TextList diagnoses) {
        EXPECT_TRUE(check_.Prepare(data_.approachSite, data_));
        record_.Array("Diagnosis") = std::move(diagnoses);
        return check_.Apply(record_);
    }

    ReferenceBuilder data_;
    DiagnosisCheck check_;
    ItemRecord record_;
};

TEST_F(DiagnosisCheckTest, WithoutDiagnosisNothingIsWritten) {
    data_.AddOutcome("Core1", "ICD", "", "AA01A", "", data_.Always());
    ASSERT_TRUE(check_.Prepare(data_.approachSite, data_));
    EXPECT_FALSE(check_.Apply(record_));
    ASSERT_NE(record_.FindArray("Diagnosis"), nullptr);
    EXPECT_TRUE(record_.items.empty());
}

TEST_F(DiagnosisCheckTest, APrimaryDiagnosisWithoutARowOnlySetsTheTrigger) {
    data_.AddOutcome("Core1", "ICD", "S", "AA01A", "", data_.Always());
    EXPECT_TRUE(Check({"P", "S"}));
    EXPECT_EQ(record_.items, (ItemMap{{"GateTriggerField", "Diagnosis"}, {"GateTriggerPos", "0"}}));
}

TEST_F(DiagnosisCheckTest, OutcomesAndTheErrorsTheirCodesRaise) {
    struct Case {
        const char* output;
        const char* errorCode;
        const char* hrgError;  // null: not written
        MessageCode expected;
    };
    const Case cases[] = {
        {"UZ01Z", "UZ01", "UZ01", MessageCode::UZ01},  {"UZ01Z", "UZ02", "UZ02", MessageCode::UZ02},
        {"UZ01Z", "UZ03", "UZ03", MessageCode::UZ03},  {"UZ01Z", "UZ04", "UZ04", MessageCode::UZ04},
        {"UZ01Z", "UZ15", "UZ15", MessageCode::UZ15},  {"UZ01Z", "UZ13", "UZ13", MessageCode::None},
        {"U", "UZ01Z", "UZ01Z", MessageCode::None},    {"UZ01Z", "", "", MessageCode::None},
        {"AA01A", "UZ01", nullptr, MessageCode::None}, {"", "UZ02", nullptr, MessageCode::None},
        {"uz01z", "UZ01", nullptr, MessageCode::None},
    };
    for (const Case& c : cases) {
        data_.triggers.clear();
        data_.AddOutcome("Core1", "ICD", "P", c.output, c.errorCode, data_.Always());
        record_ = ItemRecord();
        EXPECT_TRUE(Check({"P", "S"}));
        EXPECT_EQ(record_.Item("DiagHRG"), c.output);
        EXPECT_EQ(record_.Item("GateTriggerPos"), "0");
        EXPECT_EQ(record_.Item("GateTriggerField"), "Diagnosis");
        if (c.hrgError == nullptr) {
            EXPECT_FALSE(record_.HasItem("HRG_ERROR")) << c.output;
        } else {
            EXPECT_EQ(record_.Item("HRG_ERROR"), c.hrgError);
        }
        if (c.expected == MessageCode::None) {
            EXPECT_TRUE(record_.errors.empty()) << c.output << ' ' << c.errorCode;
            continue;
        }
        ASSERT_EQ(record_.errors.size(), 1u) << c.errorCode;
        testing::ExpectError(record_.errors.front(), c.expected, "Diagnosis", "P", "0");
    }
}

TEST_F(DiagnosisCheckTest, AnEarlierDiagHRGIsKeptButTheErrorStillRaised) {
    data_.AddOutcome("Core1", "ICD", "P", "UZ01Z", "UZ02", data_.Always());
    record_.Item("DiagHRG") = "earlier";
    EXPECT_TRUE(Check({"P"}));
    EXPECT_EQ(record_.Item("DiagHRG"), "earlier");
    EXPECT_EQ(record_.Item("HRG_ERROR"), "UZ02");
    ASSERT_EQ(record_.errors.size(), 1u);
    EXPECT_EQ(record_.errors.front().messageCode, MessageCode::UZ02);
}

TEST_F(DiagnosisCheckTest, RulesSeeThePrimaryDiagnosisAsTrigger) {
    const RuleDef* secondIsS =
        data_.Rule("NextIsS", {Condition(RuleKind::NextDataItemInList, "Diagnosis", &data_.List("S", {{"S", 1}}))});
    data_.AddOutcome("Core1", "ICD", "P", "AA01A", "", secondIsS);
    record_.Item("GateTriggerPos") = "1";
    EXPECT_TRUE(Check({"P", "S"}));
    EXPECT_EQ(record_.Item("DiagHRG"), "AA01A");
}

TEST(DiagnosisCheck, NeedsCore1WithICD) {
    ReferenceBuilder complete;
    complete.AddOutcome("Core1", "ICD", "P", "AA01A", "", complete.Always());
    ReferenceBuilder otherField;
    otherField.triggers["Core1"]["OPCS"] = complete.triggers["Core1"]["ICD"];

    DiagnosisCheck never;
    DiagnosisCheck failed;
    ASSERT_TRUE(failed.Prepare(complete.approachSite, complete));
    EXPECT_FALSE(failed.Prepare(otherField.approachSite, otherField));
    for (const DiagnosisCheck* check : {&never, &failed}) {
        ItemRecord record;
        record.Array("Diagnosis") = {"P"};
        EXPECT_FALSE(check->Apply(record));
        EXPECT_TRUE(record.items.empty());
    }
}

}  // namespace
}  // namespace quorvane
