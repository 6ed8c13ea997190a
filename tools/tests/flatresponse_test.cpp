// Responses as the rows of episodes.csv, spells.csv, unbundled.csv and errors.csv, and the HRG counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "csvfixture.h"
#include "quorvane/flatfile/csvlayout.h"
#include "quorvane/flatfile/csvparser.h"
#include "quorvane/flatfile/csvspells.h"
#include "quorvane/flatfile/flatresponse.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {
namespace {

using csvtest::Schema;

struct Flattened {
    FlatOutput out;
    std::string summary;
};

// Groups the rows of `csv` (after its header line, one spell) as if the plug-in answered `response`.
Flattened Flatten(const std::string& csv, const std::string& response, CsvOptions options = {}) {
    const csvtest::ReadCsv read(csv);
    const CsvLayout layout("in.csv", read.header, Schema(), options);
    const CsvRows& rows = read.rows;
    const Spells spells = FormSpells(rows, layout, options, std::nullopt);
    EXPECT_EQ(spells.spells.size(), 1u);
    std::vector<const ModeSchema*> modes;
    for (const ModeSchema& mode : Schema().Modes()) modes.push_back(&mode);
    const FlatColumns columns(modes, options);
    ResponseFlattener flattener(columns, options);
    Flattened result;
    HrgTally tally;
    std::string text = response;  // parsed in place
    flattener.Add(text.data(), rows, layout, spells.spells.at(0), result.out, tally);
    result.summary = tally.Csv(',');
    return result;
}

TEST(FlatResponse, ColumnsAreTheModesOutputFieldsThenTheExtraItemsThenTheKeptColumns) {
    CsvOptions options;
    options.extraItems = {"HRG", "PerWtBand"};
    options.keep = {"Ward"};
    std::vector<const ModeSchema*> modes;
    for (const ModeSchema& mode : Schema().Modes()) modes.push_back(&mode);
    const FlatColumns columns(modes, options);
    EXPECT_EQ(columns.EpisodesHeader(), "Line,Group,SpellId,Id,HRG,UnbundledHRG,SSC,ALT_HRG,PerWtBand,Ward\n");
    EXPECT_EQ(columns.SpellsHeader(), "Line,Group,SpellId,HRG,UnbundledHRG,PerWtBand,Ward\n");
}

TEST(FlatResponse, ASpellGivesItsRowsAtEachLevel) {
    CsvOptions options;
    options.keep = {"Ward"};
    const Flattened flat = Flatten(
        "Group,SpellId,Id,Age,Ward\nAPC,S1,1,30,\"W\"\"1\"\nAPC,S1,2,31,W2\n",
        R"({"Success":false,"Id":"S1","HRG":"EB10Z","UnbundledHRG":["SB01Z","VC01Z*3"],)"
        R"("Errors":[{"Field":"SEX","Message":"is blank","Value":"","Index":"","Section":"spell"}],)"
        R"("HRG":"XX99X","Episodes":[{"Id":"1","Success":true,"HRG":"EB10Z","SSC":["a,b","c"]},)"
        R"({"Id":"2","Success":false,"Errors":[{"Field":"Diagnosis","Message":"is invalid","Value":"Q1","Index":"1"}],)"
        R"("HRG":"UZ01Z","UnbundledHRG":["RD20A"]}]})",
        options);
    // The first of two members of one name counts; a cell with the delimiter or a quote is quoted.
    EXPECT_EQ(flat.out.spells, "2,APC,S1,EB10Z,SB01Z;VC01Z*3,\"W\"\"1\"\n");
    EXPECT_EQ(flat.out.episodes,
              "2,APC,S1,1,EB10Z,,\"a,b;c\",,\"W\"\"1\"\n"
              "3,APC,S1,2,UZ01Z,RD20A,,,W2\n");
    EXPECT_EQ(flat.out.unbundled, "2,S1,,spell,SB01Z\n2,S1,,spell,VC01Z*3\n3,S1,2,episode,RD20A\n");
    EXPECT_EQ(flat.out.errors, "2,S1,,SEX,is blank,,\n3,S1,2,Diagnosis,is invalid,Q1,1\n");
    EXPECT_EQ(flat.summary, "Group,Level,HRG,Count\nAPC,spell,EB10Z,1\n");
}

TEST(FlatResponse, EveryRowIsWrittenWhateverTheResponseHolds) {
    for (const std::string response : {"{}", "not json", R"({"Success":true,"Episodes":[{"Id":"1","HRG":"JC42Z"}])"}) {
        const Flattened flat = Flatten("Group,SpellId,Id\nAPC,S,1\nAPC,S,2\n", response);
        EXPECT_EQ(std::count(flat.out.episodes.begin(), flat.out.episodes.end(), '\n'), 2) << response;
        EXPECT_EQ(flat.out.episodes.substr(0, 2), "2,") << response;
        EXPECT_EQ(flat.out.spells, "2,APC,S,,\n") << response;
    }
}

TEST(FlatResponse, EpisodeModesCountEachEpisodesHrg) {
    const Flattened flat =
        Flatten("Group,SpellId,Id\nNAC,S,1\n",
                R"({"Success":true,"Id":"S","Episodes":[{"Id":"1","HRG":"JC42Z","ALT_HRG":"WF01A"}]})");
    EXPECT_EQ(flat.out.episodes, "2,NAC,S,1,JC42Z,,,WF01A\n");
    EXPECT_EQ(flat.summary, "Group,Level,HRG,Count\nNAC,episode,JC42Z,1\n");
}

TEST(FlatResponse, SummaryListsEachModeMostFrequentFirst) {
    HrgTally tally;
    tally.Count("NAC", false, "B");
    tally.Count("APC", true, "Z", 2);
    tally.Count("APC", true, "A");
    tally.Count("NAC", false, "A", 3);
    HrgTally other;
    other.Count("APC", true, "A", 2);
    tally.Merge(other);
    EXPECT_EQ(tally.Csv(';'),
              "Group;Level;HRG;Count\nAPC;spell;A;3\nAPC;spell;Z;2\nNAC;episode;A;3\nNAC;episode;B;1\n");
}

}  // namespace
}  // namespace quorvane::host
