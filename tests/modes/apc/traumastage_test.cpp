#include "modes/apc/traumastage.h"

#include <gtest/gtest.h>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::Condition;
using testing::ReferenceBuilder;

class TraumaStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.List("MTPH", {{"T1", 2}, {"T2", 5}, {"T3", 5}, {"T0", -1}});
        data_.AddOutcome("Core4", "ICD", "S72", "VA01A", "", data_.Always());
        data_.AddOutcome("Core4", "ICD", "S00", "VA09A", "", data_.WhenSexIs2());
        data_.AddOutcome("Core4", "OPCS", "T2", "VA02A", "", data_.Always());
        data_.AddOutcome("Core4", "OPCS", "T1", "VA03A", "", data_.WhenSexIs2());
        ASSERT_TRUE(stage_.Prepare(data_.approachSite, data_));
    }

    bool Apply(TextList diagnoses, TextList procedures) {
        record_.Item("SEX") = "1";
        record_.Array("Diagnosis") = std::move(diagnoses);
        record_.Array("Procedure") = std::move(procedures);
        return stage_.Apply(record_);
    }

    const std::string* Item(const char* name) const { return record_.FindItem(name); }

    ReferenceBuilder data_;
    TraumaStage stage_;
    ItemRecord record_;
};

TEST_F(TraumaStageTest, TheDominantTraumaProcedureRefinesTheDiagnosisHRG) {
    EXPECT_TRUE(Apply({"S72"}, {"X", "T1", "T2", "T3", "T0"}));
    EXPECT_EQ(*Item("TraumaHRG"), "VA02A");
    EXPECT_EQ(*Item("DomTraumaProcedure"), "T2");
    EXPECT_EQ(*Item("GateTriggerField"), "Procedure");
    EXPECT_EQ(*Item("GateTriggerPos"), "2");
}

TEST_F(TraumaStageTest, TheDiagnosisHRGStandsWhenTheProcedureGivesNone) {
    const std::pair<TextList, const char*> cases[] = {{{"T1"}, "T1"}, {{"T3", "X"}, "T3"}};
    for (const auto& [procedures, dominant] : cases) {
        record_ = ItemRecord();
        EXPECT_TRUE(Apply({"S72"}, procedures));
        EXPECT_EQ(*Item("TraumaHRG"), "VA01A") << dominant;
        EXPECT_EQ(*Item("DomTraumaProcedure"), dominant);
        EXPECT_EQ(*Item("GateTriggerField"), "Procedure");
        EXPECT_EQ(*Item("GateTriggerPos"), "0");
    }
}

TEST_F(TraumaStageTest, WithoutTraumaProcedureTheTriggerStaysOnTheDiagnosis) {
    EXPECT_TRUE(Apply({"S72"}, {"X", "T0"}));
    EXPECT_EQ(*Item("TraumaHRG"), "VA01A");
    EXPECT_EQ(Item("DomTraumaProcedure"), nullptr);
    EXPECT_EQ(*Item("GateTriggerField"), "Diagnosis");
    EXPECT_EQ(*Item("GateTriggerPos"), "0");
}

TEST_F(TraumaStageTest, NoProcedureIsConsideredWithoutADiagnosisOutcome) {
    for (const char* primary : {"S00", "X99"}) {
        record_ = ItemRecord();
        EXPECT_TRUE(Apply({primary, "S72"}, {"T2"}));
        EXPECT_EQ(Item("TraumaHRG"), nullptr) << primary;
        EXPECT_EQ(Item("DomTraumaProcedure"), nullptr);
        EXPECT_EQ(*Item("GateTriggerField"), "Diagnosis");
        EXPECT_EQ(*Item("GateTriggerPos"), "0");
    }
}

TEST_F(TraumaStageTest, AnEmptyDiagnosisWritesNothing) {
    EXPECT_FALSE(Apply({}, {"T2"}));
    EXPECT_EQ(record_.items.size(), 1u);  // only the SEX the test set
}

TEST(TraumaStage, NeedsBothTriggerFieldsAndTheRanks) {
    auto complete = [](ReferenceBuilder& data) {
        data.List("MTPH", {{"T1", 1}});
        data.Groups("Core4", "ICD", "S72");
        data.Groups("Core4", "OPCS", "T1");
    };
    ReferenceBuilder full;
    complete(full);
    ReferenceBuilder noRanks;
    complete(noRanks);
    noRanks.lists.erase("MTPH");
    ReferenceBuilder noProcedures;
    complete(noProcedures);
    noProcedures.triggers["Core4"].erase("OPCS");

    TraumaStage never;
    TraumaStage failed;
    ASSERT_TRUE(failed.Prepare(full.approachSite, full));
    for (const ReferenceBuilder* data : {&noRanks, &noProcedures}) {
        EXPECT_FALSE(failed.Prepare(data->approachSite, *data));
        for (const TraumaStage* stage : {&never, &failed}) {
            ItemRecord record;
            record.Array("Diagnosis") = {"S72"};
            EXPECT_FALSE(stage->Apply(record));
            EXPECT_TRUE(record.items.empty());
        }
    }
}

}  // namespace
}  // namespace quorvane
