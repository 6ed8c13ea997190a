#include "modes/apc/unbundledstage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "modes/apc/spcstage.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

constexpr const char* kProcedureTables[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                            "URadiot1", "URadiot2", "Urehab", "URenal"};

class UnbundledStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* table : kProcedureTables) data_.triggers[table]["OPCS"];
        Add("UChem1", "C1", "SB01Z");
        Add("URadiot1", "C1", "SC99Z");
        Add("URad", "R1", "RA01Z");
        // Known to two families, the earlier one closed by its gate to a record without SEX 2.
        data_.AddGroup("UChem2", "OPCS", "S1", data_.WhenSexIs2(), {{"SB02Z", "", data_.Always()}});
        Add("URad", "S1", "RA02Z");
        Add("Uassess", "E5", "UZ01Z", "UZ05");
        Add("Uassess", "E6", "UZ01Z", "UZ06");
        Add("URadiot2", "E7", "UZ01Z", "UZ06");
        Add("Urehab", "H1", "VC01Z");
        Add("URenal", "N1+N2", "LE01Z");
        Add("UNPCC", "192", "XD01Z", "", "TRETSPEF");
        Add("UNPCC", "999", "UZ01Z", "", "TRETSPEF");
        ASSERT_TRUE(logic_.Prepare(data_));
    }

    void Add(const char* table, const char* code, const char* output, const char* errorCode = "",
             const char* field = "OPCS") {
        data_.AddGroup(table, field, code, data_.Always(), {{output, errorCode, data_.Always()}});
    }

    ReferenceBuilder data_;
    CodeDeleteLogic logic_;
};

TEST_F(UnbundledStageTest, EntriesBlanksAndResult) {
    struct Case {
        const char* name;
        TextList procedures;
        const char* specialty;
        TextList entries;
        TextList left;
        bool result;
    };
    const Case cases[] = {
        {"two first-family matches, in order", {"C1", "C1"}, "100", {"SB01Z", "SB01Z"}, {"", ""}, true},
        {"the approach code after a match goes too", {"R1", "AP1", "X"}, "100", {"RA01Z"}, {"", "", "X"}, true},
        {"a first-family match hides the second families", {"C1"}, "100", {"SB01Z"}, {""}, true},
        {"a family that knows the code but does not match gives way", {"S1"}, "100", {"RA02Z"}, {""}, true},
        {"the specialty comes after the first procedure's first families",
         {"X", "C1"},
         "192",
         {"XD01Z", "SB01Z"},
         {"X", ""},
         true},
        {"the specialty alone when there are no procedures", {}, "192", {"XD01Z"}, {}, true},
        {"the specialty alone when every procedure is blank", {"", ""}, "192", {"XD01Z"}, {"", ""}, true},
        {"an error HRG from the specialty", {"X"}, "999", {"UZ01Z"}, {"X"}, false},
        {"an error HRG from a second family", {"E7"}, "100", {"UZ01Z"}, {""}, false},
        {"no match leaves everything", {"X", "AP1"}, "100", {}, {"X", "AP1"}, true},
    };
    UnbundledStage stage;
    ASSERT_TRUE(stage.Prepare(data_.approachSite, logic_, data_));
    for (const Case& c : cases) {
        ItemRecord record;
        record.arrayItems["Procedure"] = c.procedures;
        record.items["TRETSPEF"] = c.specialty;
        EXPECT_EQ(stage.Apply(record), c.result) << c.name;
        const TextList* entries = record.FindArray("UnbundledHRG");
        EXPECT_EQ(entries == nullptr ? TextList() : *entries, c.entries) << c.name;
        EXPECT_EQ(record.arrayItems["Procedure"], c.left) << c.name;
        EXPECT_TRUE(record.errors.empty()) << c.name;
        EXPECT_EQ(record.items["GateTriggerField"], "Procedure") << c.name;
    }
}

TEST_F(UnbundledStageTest, FirstFamilyErrorHrgsNameTheProcedure) {
    UnbundledStage stage;
    ASSERT_TRUE(stage.Prepare(data_.approachSite, logic_, data_));
    ItemRecord record;
    record.arrayItems["Procedure"] = {"X", "E6", "E5"};
    EXPECT_FALSE(stage.Apply(record));
    EXPECT_EQ(record.arrayItems["UnbundledHRG"], (TextList{"UZ01Z", "UZ01Z"}));
    ASSERT_EQ(record.errors.size(), 2u);
    EXPECT_EQ(record.errors[0].messageCode, MessageCode::UZ06);
    EXPECT_EQ(record.errors[0].field, "Procedure");
    EXPECT_EQ(record.errors[0].value, "E6");
    EXPECT_EQ(record.errors[0].index, "1");
    EXPECT_EQ(record.errors[1].messageCode, MessageCode::UZ05);
    EXPECT_EQ(record.errors[1].value, "E5");
    EXPECT_EQ(record.errors[1].index, "2");
    EXPECT_EQ(record.errors[1].section, ErrorSection::Episode);
    EXPECT_EQ(record.items["GateTriggerPos"], "2");
}

TEST_F(UnbundledStageTest, RehabilitationDayCount) {
    UnbundledStage stage;
    ASSERT_TRUE(stage.Prepare(data_.approachSite, logic_, data_));
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "VC01Z*1"}, {"", "VC01Z*1"}, {"0", "VC01Z*1"}, {"12", "VC01Z*12"}, {"00", "VC01Z*00"}};
    for (const auto& [days, entry] : cases) {
        ItemRecord record;
        record.arrayItems["Procedure"] = {"H1"};
        if (days) record.items["REHABILITATIONDAYS"] = *days;
        EXPECT_TRUE(stage.Apply(record));
        EXPECT_EQ(record.arrayItems["UnbundledHRG"], TextList{entry});
    }
}

TEST_F(UnbundledStageTest, CombinedCodeIsKeptForTheFinalRules) {
    UnbundledStage stage;
    ASSERT_TRUE(stage.Prepare(data_.approachSite, logic_, data_));
    ItemRecord record;
    record.arrayItems["Procedure"] = {"N1+N2", "C1"};
    record.arrayItems["ProcedureOld"] = {"N1", "N2", "C1"};
    EXPECT_TRUE(stage.Apply(record));
    EXPECT_EQ(record.arrayItems["ProcedureOld"], (TextList{"N1", "N2", "C1", "N1+N2"}));
    EXPECT_EQ(record.arrayItems["UnbundledHRG"], (TextList{"LE01Z", "SB01Z"}));
}

TEST_F(UnbundledStageTest, PreparationNeedsTheProcedureTables) {
    UnbundledStage withoutTreatmentTable;
    data_.triggers.erase("UNPCC");
    EXPECT_TRUE(withoutTreatmentTable.Prepare(data_.approachSite, logic_, data_));
    ItemRecord record;
    record.items["TRETSPEF"] = "192";
    EXPECT_TRUE(withoutTreatmentTable.Apply(record));
    EXPECT_EQ(record.FindArray("UnbundledHRG"), nullptr);

    data_.triggers["UNPCC"]["OPCS"];
    UnbundledStage wrongTreatmentField;
    EXPECT_FALSE(wrongTreatmentField.Prepare(data_.approachSite, logic_, data_));
    data_.triggers.erase("UNPCC");

    for (const char* table : kProcedureTables) {
        ReferenceBuilder data;
        for (const char* other : kProcedureTables)
            if (other != table) data.triggers[other]["OPCS"];
        UnbundledStage stage;
        EXPECT_FALSE(stage.Prepare(data.approachSite, logic_, data)) << table;
        ItemRecord unprepared;
        unprepared.arrayItems["Procedure"] = {"C1"};
        EXPECT_FALSE(stage.Apply(unprepared));
        EXPECT_EQ(unprepared.arrayItems["Procedure"], TextList{"C1"});
        EXPECT_EQ(unprepared.FindItem("GateTriggerField"), nullptr);
    }
}

class SpcStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.AddGroup("USPC1", "TRETSPEF", "315", data_.Always(), {{"SD01A", "", data_.Always()}});
        data_.AddGroup("USPC1", "TRETSPEF", "316", data_.Always(), {{"UZ99", "", data_.Always()}});
        data_.AddGroup("USPC1", "TRETSPEF", "317", data_.Always(), {{"SD03A", "", data_.WhenSexIs2()}});
        data_.AddGroup("USPC3", "SPC", "SPC3", data_.Always(), {{"SD02A", "", data_.Always()}});
    }

    ReferenceBuilder data_;
};

TEST_F(SpcStageTest, SpecialtyThenFallback) {
    struct Case {
        const char* specialty;
        std::optional<std::string> days;
        TextList entries;
    };
    const Case cases[] = {
        {"315", "5", {"SD01A*5"}},          {"315", "0", {"SD01A*1"}}, {"316", "5", {}},
        {"100", std::nullopt, {"SD02A*1"}}, {"317", "", {"SD02A*1"}},
    };
    SpcStage stage;
    ASSERT_TRUE(stage.Prepare(data_.approachSite, data_));
    for (const Case& c : cases) {
        ItemRecord record;
        record.items["SEX"] = "1";
        record.items["TRETSPEF"] = c.specialty;
        if (c.days) record.items["SPCDAYS"] = *c.days;
        EXPECT_TRUE(stage.Apply(record));
        const TextList* entries = record.FindArray("UnbundledHRG");
        EXPECT_EQ(entries == nullptr ? TextList() : *entries, c.entries) << c.specialty;
        EXPECT_EQ(record.FindItem("GateTriggerField"), nullptr);
    }
}

TEST_F(SpcStageTest, FallbackErrorHrgAddsNothingAndTreatmentIsReadByAccess) {
    data_.triggers["USPC3"]["SPC"]["SPC3"].front().outcomes.front().output = "UZ99";
    SpcStage stage;
    ASSERT_TRUE(stage.Prepare(data_.approachSite, data_));
    ItemRecord record;
    EXPECT_TRUE(stage.Apply(record));
    EXPECT_EQ(record.FindArray("UnbundledHRG"), nullptr);
    EXPECT_TRUE(record.HasItem("TRETSPEF"));
}

TEST_F(SpcStageTest, PreparationNeedsBothTables) {
    for (const char* table : {"USPC1", "USPC3"}) {
        ReferenceBuilder data;
        data.triggers = data_.triggers;
        data.triggers.erase(table);
        SpcStage stage;
        EXPECT_FALSE(stage.Prepare(data.approachSite, data)) << table;
        ItemRecord record;
        record.items["TRETSPEF"] = "315";
        EXPECT_FALSE(stage.Apply(record));
        EXPECT_EQ(record.FindArray("UnbundledHRG"), nullptr);
    }
}

}  // namespace
}  // namespace quorvane
