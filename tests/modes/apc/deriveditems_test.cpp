#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "itemview.h"
#include "modes/apc/bpstage.h"
#include "modes/apc/derivediagnosiscc.h"
#include "modes/apc/derivepatientsummary.h"
#include "modes/apc/pbcstage.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::Condition;
using testing::ItemOf;
using testing::ReferenceBuilder;
using testing::Text;

TEST(DeriveDiagnosisCC, LeavesOutTheLaterCodesOfThePrimaryCategory) {
    struct Case {
        const char* name;
        TextList diagnoses;
        TextList listed;
    };
    const Case cases[] = {
        {"category codes with 9, repeats and other categories",
         {"K501", "K509", "K502", "K501", "B20", "B209"},
         {"K501", "K502", "B20", "B209"}},
        {"a three-character primary", {"K50", "K509", "K502", "K50"}, {"K50", "K502", "K50"}},
        {"a primary of two characters compares nothing", {"K5", "K509", "K5"}, {"K5", "K509", "K5"}},
        {"a primary with 9 in fourth place stays", {"K509", "K509", "K59"}, {"K509", "K59"}},
        {"only the first three characters count", {"K501", "k509", "K5X9"}, {"K501", "k509", "K5X9"}},
        {"no diagnoses", {}, {}},
    };
    for (const Case& c : cases) {
        ItemRecord record;
        record.arrayItems["Diagnosis"] = c.diagnoses;
        DeriveDiagnosisCC(record);
        EXPECT_EQ(record.arrayItems["DiagnosisCC"], c.listed) << c.name;
        EXPECT_EQ(record.arrayItems["Diagnosis"], c.diagnoses) << c.name;
    }
}

TEST(DeriveDiagnosisCC, CreatesBothArraysOnARecordWithoutDiagnoses) {
    ItemRecord record;
    DeriveDiagnosisCC(record);
    ASSERT_NE(record.FindArray("Diagnosis"), nullptr);
    ASSERT_NE(record.FindArray("DiagnosisCC"), nullptr);
    EXPECT_TRUE(record.FindArray("DiagnosisCC")->empty());
}

TEST(DerivePatientSummary, AgeBandAndAdmissionType) {
    struct Case {
        Text age, classification, method;
        Text ageType, admissionType, emergency;
    };
    const Text none;
    const Case cases[] = {
        {"18", "1", "11", "Child", "ELE", ""},          {"19", "2", "11", "Adult", "DAY", ""},
        {" +19 years", "3", "13", "Adult", "REG", ""},  {"-4", "4", "1", "Child", "REG", ""},
        {"abc", "1", "21", "", "NON", "EMR"},           {"2147483648", "1", "31", "", "NON", ""},
        {"-2147483648", "2", "21", "Child", "NON", ""}, {"40", "5", "12", "Adult", none, ""},
        {"40", "10", "11", "Adult", none, ""},          {"", "1", "11", none, "ELE", ""},
        {none, "1", "2", none, "NON", "EMR"},           {"40", "1", "", "Adult", none, none},
        {"40", "1", none, "Adult", none, none},         {"40", "", "11", "Adult", none, none},
        {"40", none, "11", "Adult", none, none},
    };
    for (const Case& c : cases) {
        ItemRecord record;
        if (c.age) record.items["PSSAge"] = *c.age;
        if (c.classification) record.items["PSSCLASSPAT"] = *c.classification;
        if (c.method) record.items["ADMIMETH"] = *c.method;
        DerivePatientSummary(record);
        const std::string label =
            c.age.value_or("-") + "/" + c.classification.value_or("-") + "/" + c.method.value_or("-");
        EXPECT_EQ(ItemOf(record, "AgeType"), c.ageType) << label;
        EXPECT_EQ(ItemOf(record, "AdmiType"), c.admissionType) << label;
        EXPECT_EQ(ItemOf(record, "AdmiTypeNE"), c.emergency) << label;
    }
}

class PbcStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.AddGroup("PBC1", "ICD", "A01", data_.Always(), {{"03A", "", data_.Always()}});
        data_.AddGroup("PBC1", "ICD", "B01", data_.Always(), {{"04B", "", data_.WhenSexIs2()}});
        ASSERT_TRUE(episode_.Prepare(data_.approachSite, data_));
        ASSERT_TRUE(spell_.Prepare(data_.approachSite, data_));
    }

    ReferenceBuilder data_;
    PbcStage episode_{PbcStage::Key::PrimaryDiagnosis};
    PbcStage spell_{PbcStage::Key::SpellPDiag};
};

TEST_F(PbcStageTest, CategoryFromThePrimaryDiagnosis) {
    struct Case {
        TextList diagnoses;
        Text received;
        std::string category;
        bool result;
    };
    const Case cases[] = {
        {{"A01", "B01"}, {}, "PBC03A", true},
        {{"B01", "A01"}, {}, "PBC02U1", true},
        {{"Z99"}, {}, "PBC02U1", true},
        {{}, {}, "PBC02U1", false},
        {{"", "A01"}, {}, "PBC02U1", false},
        {{"A01"}, "PBC77", "PBC77", true},
        {{}, "", "", false},
    };
    for (const Case& c : cases) {
        ItemRecord record;
        record.items["SEX"] = "1";
        record.arrayItems["Diagnosis"] = c.diagnoses;
        if (c.received) record.items["PBC"] = *c.received;
        EXPECT_EQ(episode_.Apply(record), c.result) << c.category;
        EXPECT_EQ(record.items["PBC"], c.category);
    }
}

TEST_F(PbcStageTest, SpellInstanceReadsPDiagByAccess) {
    ItemRecord withPDiag;
    withPDiag.items["PDiag"] = "A01";
    withPDiag.arrayItems["Diagnosis"] = {"Z99"};
    EXPECT_TRUE(spell_.Apply(withPDiag));
    EXPECT_EQ(withPDiag.items["PBC"], "PBC03A");

    ItemRecord withoutPDiag;
    withoutPDiag.arrayItems["Diagnosis"] = {"A01"};
    EXPECT_FALSE(spell_.Apply(withoutPDiag));
    EXPECT_EQ(ItemOf(withoutPDiag, "PDiag"), "");
    EXPECT_EQ(withoutPDiag.items["PBC"], "PBC02U1");
}

TEST_F(PbcStageTest, UnpreparedStageStillWritesTheDefault) {
    PbcStage unprepared{PbcStage::Key::PrimaryDiagnosis};
    ItemRecord record;
    record.arrayItems["Diagnosis"] = {"A01"};
    EXPECT_FALSE(unprepared.Apply(record));
    EXPECT_EQ(record.items["PBC"], "PBC02U1");

    ReferenceBuilder empty;
    EXPECT_FALSE(unprepared.Prepare(empty.approachSite, empty));
}

class BpStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const RuleDef* withProcedure =
            data_.Rule("HasP1", {Condition(RuleKind::DataItemInList, "Procedure", &data_.List("P1", {{"P1", 1}}))});
        data_.AddGroup("ABP1", "HRG7", "AA01A", data_.Always(),
                       {{"BP01", "", withProcedure}, {"BP02", "", data_.Always()}});
        ASSERT_TRUE(stage_.Prepare(data_.approachSite, data_));
    }

    ReferenceBuilder data_;
    BpStage stage_;
};

TEST_F(BpStageTest, AppendsTheFirstHoldingOutcome) {
    struct Case {
        const char* hrg;
        TextList procedures;
        TextList bp;
    };
    const Case cases[] = {
        {"AA01A", {"X", "P1"}, {"BP00", "BP01"}},
        {"AA01A", {"X"}, {"BP00", "BP02"}},
        {"AA99A", {"P1"}, {"BP00"}},
    };
    for (const Case& c : cases) {
        ItemRecord record;
        record.items["HRG"] = c.hrg;
        record.arrayItems["Procedure"] = c.procedures;
        record.arrayItems["BP"] = {"BP00"};
        EXPECT_TRUE(stage_.Apply(record));
        EXPECT_EQ(record.arrayItems["BP"], c.bp) << c.hrg;
        EXPECT_EQ(ItemOf(record, "GateTriggerField"), "HRG7");
        EXPECT_EQ(ItemOf(record, "GateTriggerPos"), "0");
    }
}

TEST_F(BpStageTest, OnReceivedTheRulesSeeTheReceivedProceduresAndLeaveTheGroupedOnes) {
    struct Case {
        TextList grouped;
        TextList received;
        TextList bp;
    };
    const Case cases[] = {
        {{"", "X"}, {"P1", "X"}, {"BP01"}},
        {{"P1"}, {"X"}, {"BP02"}},
    };
    for (const Case& c : cases) {
        ItemRecord record;
        record.items["HRG"] = "AA01A";
        record.arrayItems["Procedure"] = c.grouped;
        record.arrayItems["ProcedureOld"] = c.received;
        EXPECT_TRUE(stage_.ApplyOnReceived(record));
        EXPECT_EQ(record.arrayItems["BP"], c.bp);
        EXPECT_EQ(record.arrayItems["Procedure"], c.grouped);
        EXPECT_EQ(record.arrayItems["ProcedureOld"], c.received);
    }
}

TEST_F(BpStageTest, EmptyHrgOrUnpreparedStageWritesNoTrigger) {
    ItemRecord record;
    EXPECT_TRUE(stage_.Apply(record));
    EXPECT_EQ(ItemOf(record, "HRG"), "");
    EXPECT_EQ(ItemOf(record, "GateTriggerField"), Text());
    EXPECT_EQ(record.FindArray("BP"), nullptr);

    BpStage unprepared;
    record.items["HRG"] = "AA01A";
    EXPECT_FALSE(unprepared.Apply(record));
    EXPECT_EQ(ItemOf(record, "GateTriggerField"), Text());
    EXPECT_EQ(record.FindArray("BP"), nullptr);
}

}  // namespace
}  // namespace quorvane
