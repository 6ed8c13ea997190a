#include "modes/apc/spellgroupingstage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

// An episode as the episode stages leave it.
struct EpisodeShape {
    TextList procedures;
    TextList diagnoses;
    const char* traumaHrg = nullptr;
    const char* duration = "1";
};

class SpellGroupingStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.List("ProcHier", {{"P2", 2}, {"P3", 3}, {"P5", 5}, {"P9", 9}, {"PB", -1}});
        data_.List("DiagHier", {{"D1", 1}, {"D4", 4}, {"DB", -1}});
        data_.List("PNCO", {{"N1", 1}, {"N2", 1}});
        ASSERT_TRUE(stage_.Prepare(data_));
    }

    static void Fill(Spell& spell, const std::vector<EpisodeShape>& shapes) {
        spell.episodes.reserve(shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            Episode& episode = spell.episodes.emplace_back();
            const std::string n = std::to_string(i);
            episode.arrayItems["Procedure"] = shapes[i].procedures;
            episode.arrayItems["ProcedureOld"] = shapes[i].procedures;
            episode.arrayItems["Diagnosis"] = shapes[i].diagnoses;
            if (shapes[i].traumaHrg != nullptr) episode.items["TraumaHRG"] = shapes[i].traumaHrg;
            episode.items["SpellReportFlag"] = "0";
            episode.items["EpiDur"] = shapes[i].duration;
            episode.items["EpiDurValue"] = shapes[i].duration;
            episode.items["CRITICALCAREDAYS"] = "";
            for (const char* name : {"Age", "SEX", "CLASSPAT", "MAINSPEF", "TRETSPEF", "NEOCARE", "ADMIMETH",
                                     "ADMISORC", "DISMETH", "DISDEST"})
                episode.items[name] = name + n;
        }
    }

    // Index of the episode that reports the spell; -1 when none or more than one does.
    static int Reporting(const Spell& spell) {
        int found = -1;
        for (std::size_t i = 0; i < spell.episodes.size(); ++i) {
            if (spell.episodes[i].items.at("SpellReportFlag") != "1") continue;
            if (found != -1) return -1;
            found = static_cast<int>(i);
        }
        return found;
    }

    ReferenceBuilder data_;
    SpellGroupingStage stage_;
};

TEST_F(SpellGroupingStageTest, AssemblyKeepsOneBlankBeforeACodeAndSeparatesEpisodes) {
    Spell spell;
    Fill(spell, {{{"", "A", "", "", "B", ""}, {}}, {{"C"}, {}}, {{"", ""}, {}}});
    spell.arrayItems["ProcedureOld"] = {"R"};
    AssembleSpellProcedures(spell);
    EXPECT_EQ(spell.arrayItems["Procedure"], (TextList{"", "A", "", "B", "|", "C", "|"}));
    const std::vector<Episode*> expected = {&spell.episodes[0], &spell.episodes[0], &spell.episodes[0],
                                            &spell.episodes[0], &spell.episodes[0], &spell.episodes[1],
                                            &spell.episodes[1]};
    EXPECT_EQ(spell.episodeRefs, expected);
    EXPECT_EQ(spell.arrayItems["ProcedureOld"], (TextList{"R", "", "A", "", "", "B", "", "C", "", ""}));
}

TEST_F(SpellGroupingStageTest, AssemblyOfASpellWithoutEpisodesCreatesBothArrays) {
    Spell spell;
    AssembleSpellProcedures(spell);
    ASSERT_NE(spell.FindArray("Procedure"), nullptr);
    ASSERT_NE(spell.FindArray("ProcedureOld"), nullptr);
    EXPECT_TRUE(spell.episodeRefs.empty());
}

TEST_F(SpellGroupingStageTest, DominantEpisode) {
    struct Case {
        const char* name;
        std::vector<EpisodeShape> episodes;
        int dominant;
        TextList diagnoses;
    };
    const Case cases[] = {
        {"the only ranked procedure", {{{"X"}, {"A1"}}, {{"P5"}, {"B1", "B2"}}}, 1, {"B1", "B2", "A1"}},
        {"rank 3 is enough", {{{"P2"}, {"D4"}}, {{}, {"B1"}}, {{"P3"}, {"C1"}}}, 2, {"C1", "D4", "B1"}},
        {"the earliest of equal ranks", {{{"P5"}, {"A1"}}, {{"P5"}, {"B1"}}}, 0, {"A1", "B1"}},
        {"rank 2 leaves it to the diagnoses", {{{"P2"}, {"A1"}}, {{}, {"D4", "B2"}}}, 1, {"D4", "B2", "A1"}},
        {"the highest diagnosis rank", {{{}, {"D1"}}, {{}, {"D4"}}, {{}, {"D1"}}}, 1, {"D4", "D1", "D1"}},
        {"the earliest of equal diagnosis ranks",
         {{{}, {"A1"}}, {{}, {"D1"}}, {{}, {"D1", "B3"}}},
         1,
         {"D1", "A1", "", "B3"}},
        {"a diagnosis of blank rank decides nothing", {{{}, {"A1"}}, {{}, {"DB"}}}, 0, {"A1", "DB"}},
        {"a procedure of blank rank decides nothing", {{{}, {"A1"}}, {{"PB"}, {"D1"}}}, 1, {"D1", "A1"}},
        {"nothing ranked: the first episode", {{{"P2"}, {"A1"}}, {{"X"}, {"B1"}}}, 0, {"A1", "B1"}},
        {"trauma on the first episode wins over rank 9", {{{}, {"A1"}, "VA01Z"}, {{"P9"}, {"D4"}}}, 0, {"A1", "D4"}},
        {"an empty trauma HRG is no trauma", {{{}, {"A1"}, ""}, {{"P9"}, {"B1"}}}, 1, {"B1", "A1"}},
        {"trauma on a later episode counts for nothing", {{{}, {"A1"}}, {{}, {"B1"}, "VA01Z"}}, 0, {"A1", "B1"}},
        {"an episode without diagnoses", {{{}, {}}, {{}, {"B1"}}}, 0, {"", "B1"}},
    };
    for (const Case& c : cases) {
        Spell spell;
        Fill(spell, c.episodes);
        AssembleSpellProcedures(spell);
        ASSERT_TRUE(stage_.Apply(spell)) << c.name;
        EXPECT_EQ(Reporting(spell), c.dominant) << c.name;
        EXPECT_EQ(spell.arrayItems["Diagnosis"], c.diagnoses) << c.name;
        const std::string d = std::to_string(c.dominant);
        const std::string last = std::to_string(c.episodes.size() - 1);
        for (const char* name : {"Age", "SEX", "CLASSPAT", "MAINSPEF", "TRETSPEF", "NEOCARE"})
            EXPECT_EQ(spell.items[name], name + d) << c.name << " " << name;
        EXPECT_EQ(spell.items["ADMIMETH"], "ADMIMETH0") << c.name;
        EXPECT_EQ(spell.items["ADMISORC"], "ADMISORC0") << c.name;
        EXPECT_EQ(spell.items["PSSAge"], "Age0") << c.name;
        EXPECT_EQ(spell.items["PSSCLASSPAT"], "CLASSPAT0") << c.name;
        EXPECT_EQ(spell.items["DISMETH"], "DISMETH" + last) << c.name;
        EXPECT_EQ(spell.items["DISDEST"], "DISDEST" + last) << c.name;
    }
}

TEST_F(SpellGroupingStageTest, PrimaryAndSecondaryDiagnosisOfTheDominantEpisode) {
    Spell spell;
    Fill(spell, {{{}, {"A1"}}, {{"P5"}, {"B1", "B2", "B3"}}});
    AssembleSpellProcedures(spell);
    ASSERT_TRUE(stage_.Apply(spell));
    EXPECT_EQ(spell.items["PDiag"], "B1");
    EXPECT_EQ(spell.items["SDiag"], "B2");

    Spell kept;
    Fill(kept, {{{}, {"A1"}}, {{}, {}}});
    kept.items["PDiag"] = "Z1";
    ASSERT_TRUE(stage_.Apply(kept));
    EXPECT_EQ(kept.items["PDiag"], "Z1");
    EXPECT_EQ(kept.FindItem("SDiag"), nullptr);
}

TEST_F(SpellGroupingStageTest, CleaningOfTheSpellDiagnoses) {
    struct Case {
        const char* name;
        std::vector<EpisodeShape> episodes;
        TextList diagnoses;
    };
    const Case cases[] = {
        {"every episode has a PNCO code: they stay",
         {{{}, {"A1", "N1"}}, {{}, {"N2", "B1"}}},
         {"A1", "N1", "N2", "B1"}},
        {"one episode without: every PNCO code goes, the first too",
         {{{}, {"N1", "A1"}}, {{}, {"B1"}}},
         {"", "A1", "B1"}},
        {"an episode without diagnoses counts as one without", {{{}, {"A1", "N1"}}, {{}, {}}}, {"A1", ""}},
        {"repeats of the primary go", {{{}, {"A1", "B1"}}, {{}, {"A1", "N1"}}}, {"A1", "B1", "", ""}},
    };
    for (const Case& c : cases) {
        Spell spell;
        Fill(spell, c.episodes);
        ASSERT_TRUE(stage_.Apply(spell)) << c.name;
        EXPECT_EQ(spell.arrayItems["Diagnosis"], c.diagnoses) << c.name;
    }
}

TEST_F(SpellGroupingStageTest, SumsAndReportingDuration) {
    struct Case {
        const char* first;
        const char* second;
        const char* classification;
        const char* duration;
        const char* reporting;
        const char* receivedDays;
    };
    // The second episode's received duration is always "10".
    const Case cases[] = {
        {"3", "4", "1", "7", "7", "13"},
        {"0", "0", "1", "0", "1", "10"},
        {"0", "0", "2", "0", "0", "10"},
        {"2147483647", "1", "1", "-2147483648", "-2147483648", "-2147483639"},
    };
    for (const Case& c : cases) {
        Spell spell;
        Fill(spell, {{{}, {"A1"}, nullptr, c.first}, {{}, {"B1"}, nullptr, c.second}});
        spell.episodes[0].items["CLASSPAT"] = c.classification;
        spell.episodes[0].items["CRITICALCAREDAYS"] = "2";
        spell.episodes[1].items["CRITICALCAREDAYS"] = "x";
        spell.episodes[1].items["EpiDurValue"] = "10";
        ASSERT_TRUE(stage_.Apply(spell));
        const std::string label = std::string(c.first) + "+" + c.second;
        EXPECT_EQ(spell.items["EpiDur"], c.duration) << label;
        EXPECT_EQ(spell.items["SpellReportingEpiDur"], c.reporting) << label;
        EXPECT_EQ(spell.items["SpellEpiDurValue"], c.receivedDays) << label;
        EXPECT_EQ(spell.items["CRITICALCAREDAYS"], "2") << label;
    }
}

TEST_F(SpellGroupingStageTest, UnbundledHrgsInEpisodeOrder) {
    Spell spell;
    Fill(spell, {{{}, {"A1"}}, {{}, {"B1"}}, {{}, {"C1"}}});
    spell.episodes[0].arrayItems["UnbundledHRG"] = {"SB01Z", "XD01Z"};
    spell.episodes[2].arrayItems["UnbundledHRG"] = {"VC01Z*3"};
    ASSERT_TRUE(stage_.Apply(spell));
    EXPECT_EQ(spell.arrayItems["UnbundledHRG"], (TextList{"SB01Z", "XD01Z", "VC01Z*3"}));
    EXPECT_EQ(spell.episodes[1].FindArray("UnbundledHRG"), nullptr);
}

TEST_F(SpellGroupingStageTest, ProceduresSentOnTheSpellChooseNoEpisode) {
    Spell spell;
    spell.arrayItems["Procedure"] = {"P9", "P5"};
    Fill(spell, {{{}, {"A1"}}, {{"P3"}, {"B1"}}});
    AssembleSpellProcedures(spell);
    EXPECT_EQ(spell.arrayItems["Procedure"], (TextList{"P9", "P5", "|", "P3"}));
    ASSERT_EQ(spell.episodeRefs.size(), 4u);
    ASSERT_TRUE(stage_.Apply(spell));
    EXPECT_EQ(Reporting(spell), 1);
}

TEST_F(SpellGroupingStageTest, ZeroEpisodeSpellGetsOnlyTheError) {
    Spell spell;
    EXPECT_FALSE(stage_.Apply(spell));
    ASSERT_EQ(spell.errors.size(), 1u);
    EXPECT_EQ(spell.errors[0].field, "SPELL");
    EXPECT_EQ(spell.errors[0].value, "Zero episode spell");
    EXPECT_EQ(spell.errors[0].messageCode, MessageCode::CustomText);
    EXPECT_EQ(spell.errors[0].section, ErrorSection::Episode);
    EXPECT_TRUE(spell.items.empty());
    EXPECT_TRUE(spell.arrayItems.empty());
}

TEST_F(SpellGroupingStageTest, NeedsItsThreeLists) {
    for (const char* missing : {"ProcHier", "DiagHier", "PNCO"}) {
        ReferenceBuilder data;
        for (const char* name : {"ProcHier", "DiagHier", "PNCO"})
            if (name != std::string(missing)) data.List(name, {});
        SpellGroupingStage stage;
        EXPECT_FALSE(stage.Prepare(data)) << missing;
        Spell spell;
        Fill(spell, {{{}, {"A1"}}, {{}, {"B1"}}});
        EXPECT_FALSE(stage.Apply(spell));
        EXPECT_TRUE(spell.items.empty());
        EXPECT_TRUE(spell.errors.empty());
    }
}

}  // namespace
}  // namespace quorvane
