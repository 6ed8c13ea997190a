#include "modes/nac/nacprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using namespace testing;

constexpr const char* kFamilies[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                     "URadiot1", "URadiot2", "Urehab", "URenal"};

// Every table the mode needs, each holding a few rows.
void FillNACData(ReferenceBuilder& data) {
    data.Allow("Age", {"50"});
    data.Allow("SEX", {"1", "2"});
    data.Allow("MAINSPEF", {"300", "301", "302"});
    data.Allow("TRETSPEF", {"100", "315"});
    data.Allow("FIRSTATT", {"1", "2", "3", "4", "5"});
    data.Allow("OPCS", {"A01", "B01", "C01", "C02", "D01", "R01", "U01", "U02", "X6", "X62", "X621", "X622", "X623",
                        "X625", "X628", "X629", "X6221", "X6299", "Y531"});
    data.List("ProcHier",
              {{"A01", 5}, {"B01", 4}, {"X6", 9}, {"X62", 2}, {"X621", 3}, {"X625", 3}, {"X629", -1}, {"X6299", 7}});
    for (const char* family : kFamilies) data.triggers[family]["OPCS"];
    data.Trigger("UChem1", "OPCS", "D01", "SB01Z");
    data.Trigger("URad", "OPCS", "D01", "RD01A");
    data.Trigger("UDrugs", "OPCS", "B01", "XD01Z");
    data.Trigger("UDrugs", "OPCS", "X623", "XD02Z");
    data.Trigger("Urehab", "OPCS", "R01", "VC01Z");
    data.Trigger("URenal", "OPCS", "C01+C02", "LE01A");
    data.Trigger("Uassess", "OPCS", "U01", "UZ01Z", "UZ05");
    data.Trigger("Uassess", "OPCS", "U02", "UZ01Z", "UZ13");
    data.Trigger("USPC2", "TRETSPEF", "315", "SD01A");
    data.Trigger("USPC2", "TRETSPEF", "100", "UZ99");
    data.Trigger("Core1", "OPCS", "A01", "AA01A");
    data.Trigger("Core1", "OPCS", "B01", "BB01A");
    data.Trigger("Core1", "OPCS", "X621", "WF05Z", "UZ07");
    data.Trigger("Core1", "OPCS", "X625", "WF06Z");
    data.Trigger("Core1", "OPCS", "X628", "WF07Z");
    data.Trigger("Core1", "OPCS", "X629", "WF08Z");
    data.Trigger("Core1", "OPCS", "X62", "WF04Z");
    data.triggers["Core5"]["Default"];
    data.Trigger("Core6", "MAINSPEF", "300", "WF01Z");
    data.Trigger("Core6", "MAINSPEF", "301", "UZ01Z");
    data.combination["C01"].push_back(RuleOutcome{"C01+C02", "", data.Always()});
}

class NACProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillNACData(data_);
        ASSERT_TRUE(processor_.Prepare(data_));
    }

    static Episode& Attendance(Spell& spell, TextList procedures, const char* firstAttendance = "1") {
        Episode& episode = spell.episodes.emplace_back();
        episode.Item("Age") = "50";
        episode.Item("SEX") = "1";
        episode.Item("MAINSPEF") = "302";
        episode.Item("TRETSPEF") = "100";
        episode.Item("FIRSTATT") = firstAttendance;
        episode.Array("Procedure") = std::move(procedures);
        return episode;
    }

    ReferenceBuilder data_;
    NACProcessor processor_;
};

TEST_F(NACProcessorTest, TheCoreHrgComesFromTheFirstMethodThatGivesOne) {
    struct Case {
        TextList procedures;
        const char* firstAttendance;
        const char* hrg;
        const char* flag;
    };
    const Case cases[] = {
        // The dominant procedure's HRG.
        {{"C02", "A01"}, "1", "AA01A", "P"},
        // "X6" dominates but leads nowhere; among the "X62" codes the highest ranked one is looked up.
        {{"X6", "X62", "X621"}, "1", "WF05Z", "P"},
        {{"X6", "X625", "X621"}, "1", "WF06Z", "P"},
        {{"X6", "X62"}, "1", "WF04Z", "P"},
        // The highest ranked "X62" code has no entry, so the lower one is not tried either.
        {{"X6", "X621", "X6299"}, "1", "WF01B", "O"},
        // Unranked (-1) and unlisted "X62" codes do not count.
        {{"X6", "X629", "X628"}, "3", "WF01D", "O"},
        // Attendance HRGs by FIRSTATT, and whether "X622" or "X623" was done.
        {{}, "1", "WF01B", "O"},
        {{"X622"}, "1", "WF02B", "O"},
        {{"x622"}, "3", "WF02D", "O"},
        {{}, "3", "WF01D", "O"},
        {{"X6221"}, "4", "WF01C", "O"},
        {{"X622"}, "4", "WF02C", "O"},
        {{}, "2", "WF01A", "O"},
        {{"X622"}, "5", "WF02A", "O"},
        // A code the unbundling blanked does not count.
        {{"X623"}, "1", "WF01B", "O"},
    };
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = Attendance(spell, c.procedures, c.firstAttendance);
        ASSERT_TRUE(processor_.GroupSpell(spell));
        SCOPED_TRACE(::testing::PrintToString(c.procedures) + " FIRSTATT " + c.firstAttendance);
        EXPECT_EQ(ItemOr(episode, "HRG"), c.hrg);
        EXPECT_EQ(ItemOr(episode, "GroupingMethodFlag"), c.flag);
        EXPECT_TRUE(episode.errors.empty());
        EXPECT_TRUE(spell.success);
        EXPECT_EQ(ItemOr(episode, "EpiDur"), "0");
    }
}

TEST_F(NACProcessorTest, TheDefaultTableComesAfterTheX62CodesAndBeforeTheAttendanceHrg) {
    data_.Trigger("Core5", "Default", "0", "WF99Z");
    Spell spell;
    spell.episodes.reserve(2);
    Episode& defaulted = Attendance(spell, {"X622"});
    Episode& fromX62 = spell.episodes.emplace_back(defaulted);
    fromX62.Array("Procedure") = {"X6", "X621"};
    ASSERT_TRUE(processor_.GroupSpell(spell));
    EXPECT_EQ(ItemOr(defaulted, "HRG"), "WF99Z");
    EXPECT_EQ(ItemOr(defaulted, "GroupingMethodFlag"), "G");
    EXPECT_EQ(ItemOr(fromX62, "HRG"), "WF05Z");
    EXPECT_EQ(ItemOr(fromX62, "HRG_ERROR"), "UZ07");
}

TEST_F(NACProcessorTest, UnbundledHrgsComeFromTheFirstFamilyThatKnowsTheCode) {
    struct Case {
        TextList procedures;
        const char* rehabilitationDays;  // null: absent
        const char* specialistDays;
        const char* specialty;
        TextList unbundled;
    };
    const Case cases[] = {
        // C01 becomes the combined code first; URenal knows only that.
        {{"C01"}, nullptr, nullptr, "100", {"LE01A"}},
        // Two families know D01; the earlier one counts.
        {{"D01"}, nullptr, nullptr, "100", {"SB01Z"}},
        {{"B01", "R01"}, nullptr, nullptr, "100", {"XD01Z", "VC01Z*1"}},
        {{"R01"}, "0", nullptr, "100", {"VC01Z*1"}},
        {{"R01"}, "12", nullptr, "100", {"VC01Z*12"}},
        {{"R01"}, "", "0", "315", {"VC01Z*1", "SD01A*1"}},
        {{}, nullptr, "5", "315", {"SD01A*5"}},
        {{"A01"}, nullptr, "5", "100", {}},
    };
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = Attendance(spell, c.procedures);
        episode.Item("TRETSPEF") = c.specialty;
        if (c.rehabilitationDays != nullptr) episode.Item("REHABILITATIONDAYS") = c.rehabilitationDays;
        if (c.specialistDays != nullptr) episode.Item("SPCDAYS") = c.specialistDays;
        ASSERT_TRUE(processor_.GroupSpell(spell));
        SCOPED_TRACE(::testing::PrintToString(c.procedures));
        const TextList* unbundled = episode.FindArray("UnbundledHRG");
        EXPECT_EQ(unbundled == nullptr ? TextList{} : *unbundled, c.unbundled);
        EXPECT_TRUE(spell.success);
    }
}

TEST_F(NACProcessorTest, CombinedAndUnbundledCodesAreHiddenFromTheCoreHrgButReturnedAfterwards) {
    Spell spell;
    Episode& episode = Attendance(spell, {"b01", "C01", "C02"});
    ASSERT_TRUE(processor_.GroupSpell(spell));
    // B01 went to UDrugs, so its Core1 entry is not the core HRG.
    EXPECT_EQ(ItemOr(episode, "HRG"), "WF01B");
    EXPECT_EQ(ItemOr(episode, "GroupingMethodFlag"), "O");
    EXPECT_EQ(episode.Array("UnbundledHRG"), (TextList{"XD01Z", "LE01A"}));
    EXPECT_EQ(episode.Array("Procedure"), (TextList{"B01", "C01", "C02", "C01+C02"}));
    EXPECT_EQ(episode.Array("ProcedureOld"), episode.Array("Procedure"));
    EXPECT_TRUE(episode.FindArray("Diagnosis") != nullptr && episode.FindArray("Diagnosis")->empty());
    EXPECT_TRUE(episode.FindArray("DiagnosisCC") != nullptr);
    EXPECT_EQ(ItemOr(episode, "ALT_HRG"), "");
}

TEST_F(NACProcessorTest, AnErrorHrgFromTheUnbundlingMakesTheAttendanceUngroupable) {
    struct Case {
        TextList procedures;
        std::vector<MessageCode> errors;
        bool episodeSuccess;
    };
    const Case cases[] = {
        {{"A01", "U01"}, {MessageCode::UZ05}, false},
        // No error of its own: the episode stays successful, the spell does not.
        {{"A01", "U02"}, {}, true},
    };
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = Attendance(spell, c.procedures);
        episode.Item("MAINSPEF") = "300";
        ASSERT_TRUE(processor_.GroupSpell(spell));
        SCOPED_TRACE(c.procedures[1]);
        EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
        EXPECT_EQ(ItemOr(episode, "GroupingMethodFlag"), "U");
        EXPECT_EQ(ItemOr(episode, "ALT_HRG"), "");
        EXPECT_EQ(episode.Array("UnbundledHRG"), TextList{"UZ01Z"});
        ASSERT_EQ(episode.errors.size(), c.errors.size());
        for (size_t i = 0; i < c.errors.size(); ++i) EXPECT_EQ(episode.errors[i].messageCode, c.errors[i]);
        EXPECT_EQ(episode.success, c.episodeSuccess);
        EXPECT_FALSE(spell.success);
    }
}

TEST_F(NACProcessorTest, TheUZ05ErrorNamesTheProcedureAndItsPosition) {
    Spell spell;
    Episode& episode = Attendance(spell, {"A01", "Y531", "u01"});
    ASSERT_TRUE(processor_.GroupSpell(spell));
    ASSERT_EQ(episode.errors.size(), 1u);
    EXPECT_EQ(episode.errors[0].field, "Procedure");
    EXPECT_EQ(episode.errors[0].value, "U01");
    EXPECT_EQ(episode.errors[0].index, "2");
    EXPECT_EQ(episode.errors[0].section, ErrorSection::Episode);
}

TEST_F(NACProcessorTest, TheAlternativeHrgComesFromTheMainSpecialtyOfAGroupableAttendance) {
    struct Case {
        const char* mainSpecialty;
        const char* firstAttendance;
        const char* alternative;
    };
    const Case cases[] = {{"300", "1", "WF01Z"}, {"301", "1", ""}, {"302", "1", ""}, {"300", "", ""}};
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = Attendance(spell, {}, c.firstAttendance);
        episode.Item("MAINSPEF") = c.mainSpecialty;
        ASSERT_TRUE(processor_.GroupSpell(spell));
        SCOPED_TRACE(std::string(c.mainSpecialty) + "/" + c.firstAttendance);
        EXPECT_EQ(ItemOr(episode, "ALT_HRG"), c.alternative);
    }
}

TEST_F(NACProcessorTest, ABlankFirstAttendanceIsReportedAndUngroupable) {
    Spell spell;
    Episode& episode = Attendance(spell, {"A01"}, "");
    ASSERT_TRUE(processor_.GroupSpell(spell));
    ASSERT_EQ(episode.errors.size(), 1u);
    EXPECT_EQ(episode.errors[0].field, "FIRSTATT");
    EXPECT_EQ(episode.errors[0].messageCode, MessageCode::Blank);
    EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOr(episode, "GroupingMethodFlag"), "U");
    EXPECT_EQ(ItemOr(episode, "DGVP"), "A01");
    EXPECT_FALSE(episode.success);
    EXPECT_FALSE(spell.success);
}

TEST_F(NACProcessorTest, AnAttendanceWithoutItemsGetsABlankErrorPerRequiredItem) {
    Spell spell;
    Episode& episode = spell.episodes.emplace_back();
    ASSERT_TRUE(processor_.GroupSpell(spell));
    std::vector<std::string> fields;
    for (const GroupingError& error : episode.errors) {
        EXPECT_EQ(error.messageCode, MessageCode::Blank);
        fields.push_back(error.field);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT"}));
    EXPECT_TRUE(episode.Array("Procedure").empty());
    EXPECT_EQ(episode.FindArray("UnbundledHRG"), nullptr);
    EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
    EXPECT_EQ(ItemOr(episode, "GroupingMethodFlag"), "U");
    EXPECT_EQ(ItemOr(episode, "ALT_HRG"), "");
    EXPECT_FALSE(spell.success);
}

TEST_F(NACProcessorTest, HundredsOfProceduresAreEachUnbundled) {
    Spell spell;
    Episode& episode = Attendance(spell, TextList(400, "b01"));
    ASSERT_TRUE(processor_.GroupSpell(spell));
    EXPECT_EQ(episode.Array("UnbundledHRG"), TextList(400, "XD01Z"));
    EXPECT_EQ(episode.Array("Procedure"), TextList(400, "B01"));
    EXPECT_EQ(ItemOr(episode, "HRG"), "WF01B");
}

TEST_F(NACProcessorTest, ASpellWithoutEpisodesIsUnsuccessfulWithoutAnError) {
    Spell spell;
    EXPECT_TRUE(processor_.GroupSpell(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_TRUE(spell.errors.empty());
}

TEST(NACProcessor, NeverPreparedAnswersWithThePluginError) {
    NACProcessor processor;
    Spell spell;
    spell.success = true;
    spell.episodes.emplace_back().Array("Procedure") = {"A01"};
    EXPECT_FALSE(processor.GroupSpell(spell));
    EXPECT_FALSE(spell.success);
    ExpectPluginError(spell, "NAC Processor has not been initalised");
    EXPECT_EQ(spell.episodes[0].FindItem("HRG"), nullptr);
}

TEST(NACProcessor, AfterAPartialPrepareEveryAttendanceIsUngroupable) {
    const char* const needs[] = {"Approach", "Site",     "Uassess", "URenal", "USPC2",
                                 "Core1",    "ProcHier", "Core5",   "Core6"};
    for (const char* missing : needs) {
        ReferenceBuilder data;
        FillNACData(data);
        data.lists.erase(missing);
        data.triggers.erase(missing);
        NACProcessor processor;
        EXPECT_FALSE(processor.Prepare(data)) << missing;
        EXPECT_TRUE(processor.GetOutputEpisodeFields()->empty()) << missing;

        Spell spell;
        Episode& episode = spell.episodes.emplace_back();
        episode.Item("Age") = "50";
        episode.Item("SEX") = "1";
        episode.Item("MAINSPEF") = "300";
        episode.Item("TRETSPEF") = "315";
        episode.Item("FIRSTATT") = "1";
        episode.Array("Procedure") = {"A01", "B01"};
        EXPECT_TRUE(processor.GroupSpell(spell)) << missing;
        EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z") << missing;
        EXPECT_EQ(ItemOr(episode, "GroupingMethodFlag"), "U") << missing;
        EXPECT_EQ(ItemOr(episode, "ALT_HRG"), "") << missing;
        EXPECT_FALSE(spell.success) << missing;
    }
}

TEST(NACProcessor, RepeatedPrepareFillsTheFieldListsOnce) {
    ReferenceBuilder data;
    FillNACData(data);
    NACProcessor processor;
    ASSERT_TRUE(processor.Prepare(data));
    ASSERT_TRUE(processor.Prepare(data));
    EXPECT_EQ(*processor.GetInputEpisodeFields(),
              (FieldList{"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}));
    EXPECT_EQ(*processor.GetOutputEpisodeFields(),
              (FieldList{"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"}));
    EXPECT_TRUE(processor.GetInputSpellFields()->empty());
    EXPECT_TRUE(processor.GetOutputSpellFields()->empty());
}

}  // namespace
}  // namespace quorvane
