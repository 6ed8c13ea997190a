// The flat-file convention: records out of CSV text, columns out of a header, spells and requests out
// of rows, and the runs the reader cuts a file into.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "csvfixture.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/flatfile/csvinput.h"
#include "quorvane/flatfile/csvlayout.h"
#include "quorvane/flatfile/csvparser.h"
#include "quorvane/flatfile/csvspells.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {
namespace {

using csvtest::Schema;

// Records as "line:cell|cell", unreadable records as "line!reason!text".
class Collected : public CsvRecordHandler {
public:
    std::vector<std::string> seen;
    void Record(const CsvRecord& record) override {
        std::string text = std::to_string(record.line) + ":";
        for (size_t i = 0; i < record.fields.size(); ++i) text += (i ? "|" : "") + std::string(record.fields[i]);
        seen.push_back(text);
    }
    void Unreadable(uint64_t line, std::string_view reason, std::string_view text) override {
        seen.push_back(std::to_string(line) + "!" + std::string(reason) + "!" + std::string(text));
    }
};

std::vector<std::string> Parsed(const std::string& text, size_t fields, char delimiter = ',') {
    CsvParser parser(delimiter);
    Collected collected;
    parser.Parse(text, 1, fields, collected);
    return collected.seen;
}

TEST(CsvParser, ReadsRecordsWithTheirFirstLines) {
    struct Case {
        const char* name;
        std::string text;
        size_t fields;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"quoted delimiters, quotes and spaces kept", "a,\" b,\"\"c\"\" \",  d \n", 3, {"1:a| b,\"c\" |  d "}},
        {"a line break in a cell", "x,\"one\ntwo\"\ny,z\n", 2, {"1:x|one\ntwo", "3:y|z"}},
        {"CRLF line ends", "a,b\r\nc,d\r\n", 2, {"1:a|b", "2:c|d"}},
        {"no line end at the end", "a,b\nc,d", 2, {"1:a|b", "2:c|d"}},
        {"blank lines are no records", "a,b\n\n\nc,d\n", 2, {"1:a|b", "4:c|d"}},
        {"empty cells", ",\n", 2, {"1:|"}},
        {"too few fields", "a\nb,c\n", 2, {"1!1 field where the header has 2!a", "2:b|c"}},
        {"too many fields, CRLF cut from the text",
         "a,b,c\r\nd,e\r\n",
         2,
         {"1!3 fields where the header has 2!a,b,c", "2:d|e"}},
        {"a stray quote in a cell",
         "a,b\"c\nd,e\n",
         2,
         {"1!a quote inside an unquoted cell, or after a closing quote!a,b\"c", "2:d|e"}},
        {"an opened quote costs only its first line",
         "a,\"b\nc,d\ne,f\n",
         2,
         {"1!a quoted cell is not closed!a,\"b", "2:c|d", "3:e|f"}},
        {"a multi-line record of the wrong width costs its first line",
         "a,\"b\nc\",d\ne,f\n",
         2,
         {"1!3 fields where the header has 2!a,\"b",
          "2!a quote inside an unquoted cell, or after a closing quote!c\",d", "3:e|f"}},
        {"a record after a carriage return fails on the line it starts on",
         "a,\"b\nc\"\rd,\"e\nf\"g\nh,i\n",
         2,
         {"1:a|b\nc", "2!a quote inside an unquoted cell, or after a closing quote!c\"\rd,\"e",
          "3!a quote inside an unquoted cell, or after a closing quote!f\"g", "4:h|i"}},
        {"any width when none is asked", "a\nb,c,d\n", 0, {"1:a", "2:b|c|d"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text, c.fields), c.expected) << c.name;
}

TEST(CsvParser, TakesTheDelimiterItIsGiven) {
    EXPECT_EQ(Parsed("a\tb,c\t\"d\te\"\n", 3, '\t'), std::vector<std::string>{"1:a|b,c|d\te"});
    EXPECT_EQ(Parsed("a;b|c\n", 2, '|'), std::vector<std::string>{"1:a;b|c"});
}

// The cuts of a text handed over a byte at a time; a record open longer than `longest` is cut after its
// first line.
TEST(CsvParser, CutsWhereTheWholeTextStandsBetweenRecords) {
    struct Case {
        const char* name;
        std::string text;
        size_t longest;
        std::vector<std::string> cuts;  // "end:lines", "!" when forced
    };
    const std::string open = "a,\"b\nc,d\ne,\"f\ng\"\nh\n";
    const std::vector<Case> cases = {
        {"a line break in quotes", "a,\"b\nc\"\nd\n", 100, {"8:2", "10:1"}},
        {"reading starts again before a cut found", open, 100, {"17:4", "19:1"}},
        {"a record open too long", open, 6, {"5:1!", "9:1", "17:2", "19:1"}},
        {"quotes open at the end", "a\n\"b\nc", 100, {"2:1", "6:1"}},
    };
    for (const Case& c : cases) {
        CsvParser parser(',');
        std::string text;
        size_t given = 0;
        auto more = [&] { return given < c.text.size() && (text += c.text[given++], true); };
        std::vector<std::string> cuts;
        for (size_t from = 0;;) {
            const CsvCut cut = parser.NextCut(text, from, 2, c.longest, more);
            if (cut.end == from) break;
            cuts.push_back(std::to_string(cut.end) + ":" + std::to_string(cut.lines) + (cut.forced ? "!" : ""));
            from = cut.end;
        }
        EXPECT_EQ(cuts, c.cuts) << c.name;
    }
}

CsvLayout Layout(std::vector<std::string> header, CsvOptions options = {}) {
    return CsvLayout("in.csv", std::move(header), Schema(), options);
}

TEST(CsvLayout, RefusesHeadersThatCannotBeRead) {
    CsvOptions apc;
    apc.mode = "APC";
    CsvOptions keep = apc;
    keep.keep = {"Ward"};
    struct Case {
        std::vector<std::string> header;
        CsvOptions options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"Group", "Id", "Age", "Id"}, {}, "in.csv: line 1: the header has the column \"Id\" twice"},
        {{"Group", "Diagnosis", "Diagnosis_1"}, {}, "the array item Diagnosis has both a column \"Diagnosis\""},
        {{"Id", "Age"}, {}, "there is no \"Group\" column to give each row's mode: give one with --mode"},
        {{"Id", "Age"}, keep, "--keep names the column \"Ward\", which the header does not have"},
    };
    for (const Case& c : cases) {
        try {
            Layout(c.header, c.options);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const HostError& error) {
            EXPECT_EQ(error.Status(), exit_status::kUsage);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // Both forms are refused only for an item that is an array of a mode the file can hold.
    EXPECT_NO_THROW(Layout({"Age", "Diagnosis", "Diagnosis_1"}, [] {
        CsvOptions nac;
        nac.mode = "NAC";
        return nac;
    }()));
}

TEST(CsvLayout, FindsEachModesItemsAndTheColumnsNoneReads) {
    CsvOptions options;
    options.keep = {"Ward"};
    const CsvLayout layout = Layout(
        {"Group", "SpellId", "Diagnosis_10", "Ward", "Id", "Diagnosis_2", "Procedure", "Local", "Diagnosis_02", "Age"},
        options);
    ASSERT_EQ(layout.Modes().size(), 2u);
    const ModeLayout* apc = layout.Mode("APC");
    ASSERT_NE(apc, nullptr);
    ASSERT_EQ(apc->items.size(), 4u);
    EXPECT_EQ(apc->items[0].name, "Id");
    EXPECT_EQ(apc->items[1].name, "Age");
    EXPECT_EQ(apc->items[2].name, "Diagnosis");
    EXPECT_EQ(apc->items[2].kind, ItemSource::Kind::Numbered);
    EXPECT_EQ(apc->items[2].columns, (std::vector<size_t>{5, 2}));  // numeric order, not header order
    EXPECT_EQ(apc->items[3].kind, ItemSource::Kind::Separated);
    EXPECT_EQ(apc->idColumn, std::optional<size_t>(4));
    EXPECT_EQ(layout.KeepColumns(), std::vector<size_t>{3});
    EXPECT_EQ(layout.Ignored(), (std::vector<std::string>{"Local", "Diagnosis_02"}));
    // Without a "Group" column a file holds the --mode's rows alone.
    CsvOptions nac;
    nac.mode = "NAC";
    const CsvLayout single = Layout({"Id", "Diagnosis"}, nac);
    ASSERT_EQ(single.Modes().size(), 1u);
    EXPECT_EQ(single.Ignored(), std::vector<std::string>{"Diagnosis"});
}

struct Grouped {
    std::vector<std::string> requests;
    std::vector<std::string> rejected;  // "row:reason"
};

Grouped Group(const std::string& csv, CsvOptions options = {},
              const std::optional<std::pair<std::string, std::string>>& overlong = std::nullopt) {
    const csvtest::ReadCsv read(csv, options.delimiter);
    const CsvLayout layout("in.csv", read.header, Schema(), options);
    const Spells spells = FormSpells(read.rows, layout, options, overlong);
    Grouped result;
    std::string request;
    for (const SpellRows& spell : spells.spells) {
        BuildRequest(read.rows, layout, spell, options, request);
        result.requests.push_back(request);
    }
    for (const RejectedRow& reject : spells.rejected)
        result.rejected.push_back(std::to_string(reject.row) + ":" + reject.reason);
    return result;
}

TEST(CsvRequests, ConsecutiveRowsOfOneSpellMakeOneRequest) {
    const Grouped grouped = Group(
        "Group,SpellId,Id,Age\n"
        "APC,S1,1,30\nAPC,S1,2,30\n"  // one spell of two episodes
        "APC,S2,1,40\n"
        "NAC,S2,1,40\n"    // the same "SpellId" in another mode is another spell
        "APC,S1,3,30\n");  // a "SpellId" that comes back starts a new spell
    EXPECT_EQ(grouped.requests,
              (std::vector<std::string>{
                  R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"1","Age":"30"},{"Id":"2","Age":"30"}]}})",
                  R"({"Group":"APC","Spell":{"Id":"S2","Episodes":[{"Id":"1","Age":"40"}]}})",
                  R"({"Group":"NAC","Spell":{"Id":"S2","Episodes":[{"Id":"1","Age":"40"}]}})",
                  R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"3","Age":"30"}]}})"}));
    EXPECT_TRUE(grouped.rejected.empty());
}

TEST(CsvRequests, ArraysComeFromNumberedOrSeparatedColumns) {
    CsvOptions options;
    options.mode = "APC";
    options.arraySeparator = '|';
    const Grouped grouped = Group(
        "Id,Diagnosis_2,Diagnosis_1,Diagnosis_3,Procedure\n"
        "1,B,A,,X|Y\n"  // numeric order; an empty numbered cell is skipped
        "2,,,,\n"       // no values: empty arrays
        "3,,C,,X||\n",  // a separated cell keeps its empty values
        options);
    EXPECT_EQ(grouped.requests,
              (std::vector<std::string>{
                  R"({"Group":"APC","Spell":{"Episodes":[{"Id":"1","Diagnosis":["A","B"],"Procedure":["X","Y"]}]}})",
                  R"({"Group":"APC","Spell":{"Episodes":[{"Id":"2","Diagnosis":[],"Procedure":[]}]}})",
                  R"({"Group":"APC","Spell":{"Episodes":[{"Id":"3","Diagnosis":["C"],"Procedure":["X","",""]}]}})"}))
        << "without a SpellId column every row is a spell";
}

TEST(CsvRequests, CellsAreCarriedByteForByte) {
    CsvOptions options;
    options.extraItems = {"CCAC", "PerWtBand"};
    const Grouped grouped = Group("Group,SpellId,Id\nNAC,\"a\"\"b\\c\",\"x\ty\n\x01\xff\"\n", options);
    ASSERT_EQ(grouped.requests.size(), 1u);
    EXPECT_EQ(grouped.requests[0],
              "{\"Group\":\"NAC\",\"ExtraSpellItems\":[\"CCAC\",\"PerWtBand\"],\"ExtraEpisodeItems\":[\"CCAC\","
              "\"PerWtBand\"],\"Spell\":{\"Id\":\"a\\\"b\\\\c\",\"Episodes\":[{\"Id\":\"x\\ty\\n\\u0001\xff\"}]}}");
}

TEST(CsvRequests, RowsWithoutAModeAndPastTheLongestSpellAreRejected) {
    CsvOptions options;
    const Grouped grouped = Group("Group,SpellId,Id\n,S1,1\nXYZ,S1,2\nNAC,S1,3\n", options);
    EXPECT_EQ(grouped.rejected,
              (std::vector<std::string>{"0:no mode: the \"Group\" cell is empty and no --mode is given",
                                        "1:unknown mode \"XYZ\""}));
    EXPECT_EQ(grouped.requests.size(), 1u);
    // --mode fills an empty cell.
    options.mode = "NAC";
    EXPECT_EQ(Group("Group,SpellId,Id\n,S1,1\nNAC,S1,2\n", options).requests.size(), 1u);

    std::string csv = "Group,SpellId,Id\n";
    for (size_t i = 0; i < kMaxSpellRows + 2; ++i) csv += "APC,LONG,1\n";
    csv += "APC,NEXT,1\n";
    const Grouped longest = Group(csv);
    ASSERT_EQ(longest.requests.size(), 2u);
    ASSERT_EQ(longest.rejected.size(), 2u);
    EXPECT_EQ(longest.rejected[0],
              std::to_string(kMaxSpellRows) + ":the spell already has 10000 rows, the most one spell takes");
    // Rows that continue a spell the run before this one filled are rejected too.
    const Grouped continued = Group("Group,SpellId,Id\nAPC,LONG,1\nAPC,NEXT,1\n", {}, std::make_pair("APC", "LONG"));
    EXPECT_EQ(continued.rejected.size(), 1u);
    EXPECT_EQ(continued.requests.size(), 1u);
}

// The reader's runs put back together give the file, and none starts inside a record or a spell.
TEST(CsvInput, CutsRunsBetweenSpellsAndRecordsOnly) {
    const std::string path = testing::TempDir() + "csvinput_test.csv";
    std::string body;
    for (int spell = 0; spell < 40; ++spell)
        for (int episode = 0; episode <= spell % 4; ++episode)
            body += "APC,S" + std::to_string(spell) + "," + std::to_string(episode) + ",\"a\nb\"\r\n";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBFGroup,SpellId,Id,Age\r\n" << body;
    }
    CsvOptions options;
    CsvInput input({path}, Schema(), options);
    ASSERT_EQ(input.Sources().size(), 1u);
    EXPECT_EQ(input.Sources()[0].layout->Header(), (std::vector<std::string>{"Group", "SpellId", "Id", "Age"}));
    std::string joined;
    uint64_t expectedLine = 2;
    CsvText text;
    size_t runs = 0;
    std::string lastSpell;
    while (input.Next(text, 1)) {
        ++runs;
        EXPECT_EQ(text.firstLine, expectedLine);
        Collected records;
        CsvParser(',').Parse(text.text, text.firstLine, 4, records);
        ASSERT_FALSE(records.seen.empty());
        const std::string first = records.seen.front();
        const std::string spell =
            first.substr(first.find('|') + 1, first.find('|', first.find('|') + 1) - first.find('|') - 1);
        EXPECT_NE(spell, lastSpell) << "a spell runs on into the next run";
        const std::string last = records.seen.back();
        lastSpell = last.substr(last.find('|') + 1, last.find('|', last.find('|') + 1) - last.find('|') - 1);
        for (const std::string& record : records.seen) EXPECT_EQ(record.find('!'), std::string::npos) << record;
        expectedLine += 2 * records.seen.size();
        joined += text.text;
    }
    EXPECT_EQ(runs, 40u);
    EXPECT_EQ(joined, body);
    std::remove(path.c_str());
}

// Within a run a row that cannot be read leaves the spell around it whole; at a cut too.
TEST(CsvInput, ARowThatCannotBeReadAtACutEndsNoSpell) {
    const std::string path = testing::TempDir() + "csvinput_unreadable.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "Group,SpellId,Id\nAPC,S1,1\nAPC,too,many,cells\nAPC,S1,2\nAPC,S2,1\n";
    }
    CsvInput input({path}, Schema(), CsvOptions{});
    std::vector<std::string> runs;
    CsvText text;
    // The two rows before the cut: the first row and the one that cannot be read.
    const size_t cut = std::string("APC,S1,1\nAPC,too,many,cells\n").size();
    while (input.Next(text, cut)) runs.push_back(text.text);
    EXPECT_EQ(runs, (std::vector<std::string>{"APC,S1,1\nAPC,too,many,cells\nAPC,S1,2\n", "APC,S2,1\n"}));
    std::remove(path.c_str());
}

// Files of several runs whose rows read differently line by line than a count of quotes says: their
// runs, each read alone, give the records and rejections of the whole file, on the same lines.
TEST(CsvInput, RunsReadAsTheWholeFile) {
    // `rows(i)` is the i-th row of a file of about a megabyte and a half.
    constexpr int kRows = 60000;
    struct Case {
        const char* name;
        std::string header;
        std::function<std::string(int)> rows;
    };
    auto spell = [](int i) { return "APC,S" + std::to_string(i / 3) + "," + std::to_string(i % 3); };
    const std::vector<Case> cases = {
        {"a stray quote, then cells with line breaks", "Group,SpellId,Id,Age\n",
         [&](int i) { return spell(i) + (i == 0 ? ",3\"0\n" : ",\"a\nb\"\n"); }},
        {"CRLF, a stray quote in every thousand rows", "Group,SpellId,Id,Age\r\n",
         [&](int i) { return spell(i) + (i % 1000 == 7 ? ",3\"0\r\n" : ",\"a\r\nb\"\r\n"); }},
        {"a quoted cell left open, closed a thousand rows on", "Group,SpellId,Id,Age\n",
         [&](int i) {
             return spell(i) + (i % 1000 == 0 ? ",\"a\n" : i % 1000 == 999 ? ",\"b\nc\"x\n" : ",30\n");
         }},
        {"records ended by a carriage return alone", "Group,SpellId,Id,Age\n",
         [&](int i) { return spell(i) + (i % 2 ? ",\"a\nb\"\rAPC,X,1,\"c\nd\"\n" : ",3\"0\r,\"e\n"); }},
        {"a record of lines with too many cells", "Group,SpellId,Id,Age\n",
         [&](int i) { return spell(i) + (i % 5 == 0 ? ",\"a\n\",5\n" : ",\"a\nb\"\n"); }},
        {"a header of two lines, a quoted cell open at the end", "Group,SpellId,Id,\"Age\nnote\"\n",
         [&](int i) {
             return spell(i) + (i == 1 ? ",\"3\n" : i == kRows - 1 ? ",\"open" : ",\"a\nb\"\n");
         }},
    };
    const std::string path = testing::TempDir() + "csvinput_runs.csv";
    for (const Case& c : cases) {
        std::string body;
        for (int i = 0; i < kRows; ++i) body += c.rows(i);
        {
            std::ofstream out(path, std::ios::binary);
            out << c.header << body;
        }
        std::vector<std::string> whole = Parsed(c.header + body, 4);
        ASSERT_FALSE(whole.empty()) << c.name;
        whole.erase(whole.begin());  // the header
        for (const size_t batch : {kCsvBatchBytes, size_t{1}}) {
            CsvInput input({path}, Schema(), CsvOptions{});
            std::string joined;
            std::vector<std::string> read;
            CsvText text;
            size_t runs = 0;
            uint64_t nextLine = 1 + static_cast<uint64_t>(std::count(c.header.begin(), c.header.end(), '\n'));
            while (input.Next(text, batch)) {
                ++runs;
                EXPECT_EQ(text.firstLine, nextLine) << c.name;
                nextLine += static_cast<uint64_t>(std::count(text.text.begin(), text.text.end(), '\n'));
                Collected collected;
                CsvParser(',').Parse(text.text, text.firstLine, 4, collected);
                read.insert(read.end(), collected.seen.begin(), collected.seen.end());
                joined += text.text;
            }
            EXPECT_GE(runs, 4u) << c.name;
            EXPECT_EQ(joined, body) << c.name;
            EXPECT_EQ(read, whole) << c.name << ", runs of " << batch << " bytes";
        }
    }
    std::remove(path.c_str());
}

TEST(CsvInput, RefusesAnEmptyFile) {
    const std::string path = testing::TempDir() + "csvinput_empty.csv";
    { std::ofstream out(path, std::ios::binary); }
    try {
        CsvInput input({path}, Schema(), CsvOptions{});
        ADD_FAILURE() << "an empty file was read";
    } catch (const HostError& error) {
        EXPECT_EQ(error.Status(), exit_status::kUsage);
        EXPECT_NE(std::string(error.what()).find("is empty"), std::string::npos);
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace quorvane::host
