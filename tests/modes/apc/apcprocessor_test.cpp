#include "modes/apc/apcprocessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apcdata.h"

namespace quorvane {
namespace {

using testing::AddEpisode;
using testing::APCData;

const FieldList kInputEpisodeFields = {
    "PROCODET", "Age",      "SEX",     "CLASSPAT", "ADMISORC",  "ADMIMETH",  "DISDEST",          "DISMETH",
    "EpiDur",   "MAINSPEF", "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS",
    "SPCDAYS"};
const FieldList kOutputSpellFields = {"HRG",    "GroupingMethodFlag", "DGVP", "PDiag",        "SDiag",    "EpiCount",
                                      "EpiDur", "CRITICALCAREDAYS",   "PBC",  "UnbundledHRG", "SpellSSC", "BP"};
const FieldList kOutputEpisodeFields = {"HRG",    "GroupingMethodFlag", "DGVP",         "PBC",
                                        "EpiDur", "SpellReportFlag",    "UnbundledHRG", "SSC"};

void ExpectFieldLists(const APCProcessor& apc) {
    EXPECT_TRUE(apc.GetInputSpellFields()->empty());
    EXPECT_EQ(*apc.GetInputEpisodeFields(), kInputEpisodeFields);
    EXPECT_EQ(*apc.GetOutputSpellFields(), kOutputSpellFields);
    EXPECT_EQ(*apc.GetOutputEpisodeFields(), kOutputEpisodeFields);
}

void ExpectNoFieldLists(const APCProcessor& apc) {
    EXPECT_TRUE(apc.GetInputSpellFields()->empty());
    EXPECT_TRUE(apc.GetInputEpisodeFields()->empty());
    EXPECT_TRUE(apc.GetOutputSpellFields()->empty());
    EXPECT_TRUE(apc.GetOutputEpisodeFields()->empty());
}

TEST(APCProcessor, IdentityAndFieldLists) {
    APCProcessor apc;
    EXPECT_STREQ(apc.GetCode(), "APC");
    EXPECT_STREQ(apc.GetDescription(), "Admitted Patient Care (APC)");
    EXPECT_EQ(apc.GetMaxEpisodes(), 87);
    EXPECT_FALSE(apc.GetHideSpellOutput());
    ExpectNoFieldLists(apc);

    APCData data;
    ASSERT_TRUE(apc.Prepare(data));
    ExpectFieldLists(apc);
    ASSERT_TRUE(apc.Prepare(data));
    ExpectFieldLists(apc);
}

TEST(APCProcessor, PrepareFailsWithoutAnyTableItNeeds) {
    struct Case {
        const char* missing;
        std::function<void(ReferenceData&)> remove;
    };
    const auto table = [](const char* name) { return [name](ReferenceData& d) { d.triggers.erase(name); }; };
    const auto field = [](const char* name, const char* field) {
        return [name, field](ReferenceData& d) { d.triggers[name].erase(field); };
    };
    const auto list = [](const char* name) { return [name](ReferenceData& d) { d.lists.erase(name); }; };
    const Case cases[] = {
        {"Approach", list("Approach")},
        {"Site", list("Site")},
        {"UChem2", table("UChem2")},
        {"URenal", table("URenal")},
        {"UNPCC without TRETSPEF", field("UNPCC", "TRETSPEF")},
        {"USPC3", table("USPC3")},
        {"Core7 value 0", [](ReferenceData& d) { d.triggers["Core7"]["Default"].erase("0"); }},
        {"Core3", table("Core3")},
        {"Core4 OPCS", field("Core4", "OPCS")},
        {"MTPH", list("MTPH")},
        {"Core1 OPCS", field("Core1", "OPCS")},
        {"ProcHier", list("ProcHier")},
        {"Core5", table("Core5")},
        {"Core1 ICD", field("Core1", "ICD")},
        {"PBC1", table("PBC1")},
        {"DiagHier", list("DiagHier")},
        {"PNCO", list("PNCO")},
        {"ABP1", table("ABP1")},
    };
    for (const Case& c : cases) {
        APCData data;
        c.remove(data);
        APCProcessor apc;
        EXPECT_FALSE(apc.Prepare(data)) << c.missing;
        ExpectNoFieldLists(apc);
    }

    APCData withoutTreatmentTable;
    withoutTreatmentTable.triggers.erase("UNPCC");
    APCProcessor apc;
    EXPECT_TRUE(apc.Prepare(withoutTreatmentTable));
}

TEST(APCProcessor, MissingValidationListDropsOnlyItsRule) {
    APCData data;
    data.validationLists.erase("SEX");
    APCProcessor apc;
    ASSERT_TRUE(apc.Prepare(data));
    Episode episode;
    episode.items = {{"Id", "1"}, {"SEX", "X"}};
    EXPECT_FALSE(apc.PrepareEpisode(episode));
    for (const GroupingError& error : episode.errors) EXPECT_NE(error.field, "SEX");
}

// The rules in their order: every item invalid, or required and absent.
TEST(APCProcessor, EpisodeValidationRules) {
    APCData data;
    APCProcessor apc;
    ASSERT_TRUE(apc.Prepare(data));
    Episode episode;
    episode.items = {{"Id", "0"},      {"Age", "200"},     {"SEX", "9"},      {"ADMIMETH", "99"},
                     {"NEOCARE", "1"}, {"EpiDur", "-1"},   {"CLASSPAT", "9"}, {"CRITICALCAREDAYS", "x"},
                     {"SPCDAYS", ""},  {"EpiDurV", "keep"}};
    episode.arrayItems["Diagnosis"] = {"a01", "zzz", ""};
    episode.arrayItems["Procedure"] = {"p50", "q"};
    EXPECT_FALSE(apc.PrepareEpisode(episode));

    struct Expected {
        const char* field;
        const char* value;
        const char* index;
        MessageCode code;
    };
    const Expected expected[] = {
        {"Age", "200", "", MessageCode::Invalid},      {"SEX", "9", "", MessageCode::Invalid},
        {"ADMISORC", "", "", MessageCode::Blank},      {"ADMIMETH", "99", "", MessageCode::Invalid},
        {"DISDEST", "", "", MessageCode::Blank},       {"DISMETH", "", "", MessageCode::Blank},
        {"MAINSPEF", "", "", MessageCode::Blank},      {"TRETSPEF", "", "", MessageCode::Blank},
        {"NEOCARE", "1", "", MessageCode::Invalid},    {"Diagnosis", "ZZZ", "1", MessageCode::Invalid},
        {"Procedure", "Q", "1", MessageCode::Invalid}, {"EpiDur", "-1", "", MessageCode::Invalid},
        {"CLASSPAT", "9", "", MessageCode::Invalid},   {"CRITICALCAREDAYS", "x", "", MessageCode::Invalid},
        {"Id", "0", "", MessageCode::Invalid},         {"PROCODET", "", "", MessageCode::Blank},
    };
    ASSERT_EQ(episode.errors.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const GroupingError& error = episode.errors[i];
        EXPECT_EQ(error.field, expected[i].field) << i;
        EXPECT_EQ(error.value, expected[i].value) << expected[i].field;
        EXPECT_EQ(error.index, expected[i].index) << expected[i].field;
        EXPECT_EQ(error.messageCode, expected[i].code) << expected[i].field;
        EXPECT_EQ(error.section, ErrorSection::Episode) << expected[i].field;
    }
    EXPECT_EQ(episode.items["Age"], "0");
    EXPECT_EQ(episode.items["EpiDur"], "0");
    EXPECT_EQ(episode.items["EpiDurV"], "keep");
    EXPECT_EQ(episode.items["CRITICALCAREDAYS"], "0");
    EXPECT_EQ(episode.items["SEX"], "9");
    EXPECT_EQ(episode.items["ADMISORC"], "");
    EXPECT_EQ(episode.FindItem("REHABILITATIONDAYS"), nullptr);
    EXPECT_EQ(episode.items["SPCDAYS"], "");
    EXPECT_EQ(episode.arrayItems["Diagnosis"], (TextList{"A01", "ZZZ", ""}));
    EXPECT_EQ(episode.arrayItems["Procedure"], (TextList{"P50", "Q"}));
}

TEST(APCProcessor, InvalidDurationRaisesItsFlag) {
    APCData data;
    APCProcessor apc;
    ASSERT_TRUE(apc.Prepare(data));
    Spell spell;
    Episode& episode = AddEpisode(spell, {"A01"});
    episode.items["EpiDur"] = "x";
    EXPECT_FALSE(apc.PrepareEpisode(episode));
    EXPECT_EQ(episode.items["EpiDurV"], "F");
    EXPECT_EQ(episode.items["EpiDur"], "0");
}

TEST(APCProcessor, EpisodeChecksBeforeValidation) {
    struct Case {
        const char* name;
        std::function<void(Episode&)> change;
        const char* field;
        const char* index;
        TextList diagnoses;
    };
    const Case cases[] = {
        {"no Id", [](Episode& e) { e.items.erase("Id"); }, "Id", "", {"A01"}},
        {"blank Id", [](Episode& e) { e.items["Id"] = ""; }, "Id", "", {"A01"}},
        {"no diagnoses", [](Episode& e) { e.arrayItems.erase("Diagnosis"); }, "Diagnosis", "0", {}},
        {"empty diagnoses", [](Episode& e) { e.arrayItems["Diagnosis"] = {}; }, "Diagnosis", "0", {}},
        {"blank primary: nothing upper-cased",
         [](Episode& e) {
             e.arrayItems["Diagnosis"] = {"", "a01"};
         },
         "Diagnosis",
         "0",
         {"", "a01"}},
    };
    APCData data;
    data.Allow("ICD", {"a01"});
    APCProcessor apc;
    ASSERT_TRUE(apc.Prepare(data));
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = AddEpisode(spell, {"A01"});
        c.change(episode);
        EXPECT_FALSE(apc.PrepareEpisode(episode)) << c.name;
        ASSERT_EQ(episode.errors.size(), 1u) << c.name;
        EXPECT_EQ(episode.errors[0].field, c.field) << c.name;
        EXPECT_EQ(episode.errors[0].value, "") << c.name;
        EXPECT_EQ(episode.errors[0].index, c.index) << c.name;
        EXPECT_EQ(episode.errors[0].messageCode, MessageCode::Blank) << c.name;
        EXPECT_EQ(episode.arrayItems["Diagnosis"], c.diagnoses) << c.name;
        EXPECT_NE(episode.FindArray("Procedure"), nullptr) << c.name;
    }
}

TEST(APCProcessor, UnpreparedProcessorGroupsNothing) {
    APCProcessor apc;
    Spell spell;
    AddEpisode(spell, {"A01"});
    EXPECT_FALSE(apc.PrepareEpisode(spell.episodes[0]));
    EXPECT_TRUE(spell.episodes[0].errors.empty());
    EXPECT_TRUE(apc.GroupSpell(spell));
    EXPECT_EQ(spell.episodes[0].items["HRG"], "UZ01Z");
    EXPECT_EQ(spell.episodes[0].items["GroupingMethodFlag"], "U");
    EXPECT_FALSE(spell.episodes[0].success);
    EXPECT_FALSE(spell.success);
}

// A Prepare that fails keeps nothing from the one before: the stages after the failing step are gone.
TEST(APCProcessor, FailedPrepareDropsTheEarlierPreparation) {
    APCData full;
    APCData withoutException;
    withoutException.triggers.erase("Core5");
    APCProcessor apc;
    ASSERT_TRUE(apc.Prepare(full));
    ASSERT_FALSE(apc.Prepare(withoutException));
    ExpectNoFieldLists(apc);

    Spell spell;
    spell.items["Id"] = "S1";
    AddEpisode(spell, {"A01"});
    apc.GroupSpell(spell);
    const Episode& episode = spell.episodes[0];
    EXPECT_EQ(episode.FindItem("DiagHRG"), nullptr);
    EXPECT_EQ(episode.items.at("HRG"), "UZ01Z");
    EXPECT_EQ(episode.items.at("PBC"), "PBC02U1");
    EXPECT_TRUE(episode.errors.empty());
}

}  // namespace
}  // namespace quorvane
