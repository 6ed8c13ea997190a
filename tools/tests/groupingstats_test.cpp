// The batch summary: what it counts from each response, including responses of unusual shapes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/batch/groupingstats.h"

namespace quorvane::host {
namespace {

const std::vector<std::string> kInputs = {"a.jsonl", "b.jsonl"};

std::string Printed(const GroupingStats& stats) {
    std::FILE* out = std::tmpfile();
    stats.Print(out, 0, kInputs, 1000);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

std::string Summary(const std::vector<std::pair<std::string, std::string>>& records) {
    GroupingStats stats;
    uint64_t line = 0;
    for (const auto& [request, response] : records) {
        std::string buffer = response;  // parsed in place
        stats.Add(request.c_str(), buffer.data(), {0, ++line});
    }
    return Printed(stats);
}

// A record is grouped only when its spell (APC) or every one of its episodes (the other modes) has an
// HRG that is not the error HRG; whatever "Success" says.
TEST(GroupingStats, GroupedMeansAnHrgOtherThanTheErrorHrgAtTheModesLevel) {
    struct Case {
        const char* group;
        const char* response;
        bool grouped;
    };
    const Case cases[] = {
        {"APC", R"({"Success":true,"HRG":"AA11A","Episodes":[{"HRG":"UZ01Z"}]})", true},
        {"APC", R"({"Success":true,"HRG":"UZ01Z","Episodes":[{"HRG":"AA11A"}]})", false},
        {"APC", R"({"Success":true,"Episodes":[{"HRG":"AA11A"}]})", false},
        {"NCC", R"({"Success":true,"Episodes":[{"HRG":"XA01Z"},{"HRG":"XA02Z"}]})", true},
        {"NCC", R"({"Success":true,"Episodes":[{"HRG":"XA01Z"},{"HRG":"UZ01Z"}]})", false},
        {"PCC", R"({"Success":true,"Episodes":[{"HRG":"XB01Z"},{"HRG":""}]})", false},
        {"PCC", R"({"Success":true,"Episodes":[{"HRG":"XB01Z"},{"Id":"2"}]})", false},
        {"EM", R"({"Success":true,"HRG":"VB01Z","Episodes":[]})", false},
        {"EM", R"({"Success":false,"Episodes":[{"HRG":"VB01Z"}]})", true},
    };
    for (const Case& c : cases) {
        const std::string summary = Summary({{std::string(R"({"Group":")") + c.group + "\"}", c.response}});
        char row[64];
        std::snprintf(row, sizeof row, "  %-8s %12d %12d\n", c.group, c.grouped ? 1 : 0, c.grouped ? 0 : 1);
        EXPECT_NE(summary.find(row), std::string::npos) << c.group << " " << c.response << "\n" << summary;
    }
}

TEST(GroupingStats, CountsSpellHrgsForApcAndEpisodeHrgsForTheOthersErrorsByFieldAndMessage) {
    const std::string summary = Summary({
        // APC: the spell's HRG, not its episodes'.
        {R"({"Group":"APC"})", R"({"Success":true,"HRG":"AA11A","Episodes":[{"HRG":"XX99X"},{"HRG":"XX99X"}]})"},
        // The other modes: every episode's, the spell's never.
        {R"({"Group":"PCC"})",
         R"({"Success":true,"HRG":"NO","Episodes":[{"HRG":"XB06Z"},{"HRG":"XB06Z"},{"HRG":""},5]})"},
        // Every error element counts once, by field and message, from the spell and the episodes.
        {R"({"Group":"NAC"})", R"({"Success":false,"Errors":[{"Field":"SEX","Message":"is blank"}],)"
                               R"("Episodes":[{"HRG":"UZ01Z","Errors":[{"Field":"SEX","Message":"is blank"},)"
                               R"({"Field":"Age","Message":"is blank"},{"Message":"alone"},7]}]})"},
        // The first of two members of a name counts.
        {R"({"Group":"APC"})", R"({"Success":false,"Success":true,"HRG":"FF01A","HRG":"FF02A"})"},
        // Members of those names elsewhere in the response count nothing; "Errors" that is no array neither.
        {R"({"Group":"EM"})", R"({"Success":true,"Errors":"none","Other":{"HRG":"NO","Errors":[{"Message":"no"}]},)"
                              R"("Episodes":[{"HRG":"VB03Z","Sub":{"HRG":"NO","Errors":[{"Message":"no"}]}}]})"},
        {R"({"Spell":{}})", R"({"Success":true,"Episodes":[{"HRG":"GG01A"}]})"},
    });
    EXPECT_EQ(summary,
              "6 records in 0.00 s (0 records/s)\n"
              "  mode          grouped    ungrouped\n"
              "  (none)              1            0\n"
              "  APC                 2            0\n"
              "  EM                  1            0\n"
              "  NAC                 0            1\n"
              "  PCC                 0            1\n"
              "most frequent HRGs of APC spells:\n"
              "           1  AA11A\n"
              "           1  FF01A\n"
              "most frequent HRGs of episodes (the other modes):\n"
              "           2  XB06Z\n"
              "           1  GG01A\n"
              "           1  UZ01Z\n"
              "           1  VB03Z\n"
              "most frequent errors:\n"
              "           2  SEX is blank\n"
              "           1  \n"
              "           1  Age is blank\n"
              "           1  alone\n");
}

TEST(GroupingStats, ALineAnsweredWithoutSuccessIsNoRequestAndSaysWhy) {
    struct Case {
        const char* request;
        const char* reason;
    };
    const Case cases[] = {
        {"not json", "not JSON"},
        {"", "not JSON"},
        {R"({"Group":"APC")", "not JSON"},
        {R"({"Group":"APC","Spell":{]})", "not JSON"},
        {R"(["Group","APC"])", "not a JSON object"},
        {R"("APC")", "not a JSON object"},
        {R"({"Spell":{"Group":"APC"}})", "no \"Group\""},
        {R"({"Group":7})", "\"Group\" not a text"},
        {R"({"Group":null,"Group":"APC"})", "\"Group\" not a text"},
    };
    for (const Case& c : cases) {
        GroupingStats stats;
        std::string response = "{}";
        const char* reason = stats.Add(c.request, response.data(), {0, 1});
        ASSERT_NE(reason, nullptr) << c.request;
        EXPECT_STREQ(reason, c.reason) << c.request;
    }
    GroupingStats stats;
    std::string response = R"({"Success":true,"HRG":"AA11A"})";
    EXPECT_EQ(stats.Add(R"({"Group":"APC"})", response.data(), {0, 1}), nullptr);
    // A request nested far deeper than any stack would take is read without recursion.
    const std::string deep = R"({"X":)" + std::string(1000000, '[') + std::string(1000000, ']') + R"(,"Group":"EM"})";
    EXPECT_EQ(InspectRequest(deep.c_str()).group, "EM");
}

// The summary names the first ten such lines in input order, however the workers shared the lines.
TEST(GroupingStats, NamesTheFirstTenLinesThatWereNoRequestInInputOrder) {
    GroupingStats first, second, whole;
    for (uint64_t line = 1; line <= 40; ++line) {
        for (GroupingStats* stats : {line % 3 == 0 ? &first : &second, &whole}) {
            std::string response = "{}";
            stats->Add("x", response.data(), {static_cast<uint32_t>(line > 25), line});
        }
    }
    second.Merge(first);
    const std::string expected =
        "  40 lines were not a grouping request (not JSON, or no \"Group\"): answered {}\n"
        "    first: a.jsonl:1, a.jsonl:2, a.jsonl:3, a.jsonl:4, a.jsonl:5, a.jsonl:6, "
        "a.jsonl:7, a.jsonl:8, a.jsonl:9, a.jsonl:10\n";
    EXPECT_NE(Printed(second).find(expected), std::string::npos) << Printed(second);
    EXPECT_EQ(Printed(second), Printed(whole));
    EXPECT_EQ(second.Requests(), 0u);
    EXPECT_EQ(second.FirstNotRequests(kInputs).substr(0, 20), "a.jsonl:1, a.jsonl:2");

    GroupingStats oversized;
    oversized.AddOversized({1, 7});
    oversized.AddOversized({0, 9});
    EXPECT_NE(Printed(oversized).find("  2 lines had a response longer than --max-response (1000 bytes): answered {}\n"
                                      "    first: a.jsonl:9, b.jsonl:7\n"),
              std::string::npos)
        << Printed(oversized);
    EXPECT_EQ(oversized.Records(), 2u);
    EXPECT_EQ(oversized.Oversized(), 2u);
}

// National data holds tens of thousands of HRGs: an HRG first met after thousands of others still
// counts under its own text, so the most frequent are right whatever the order of the records.
TEST(GroupingStats, CountsEachOfManyDistinctHrgsUnderItsOwnText) {
    const std::string request = R"({"Group":"APC"})";
    std::vector<std::pair<std::string, std::string>> records;
    for (int i = 0; i < 20000; ++i)
        records.emplace_back(request, R"({"Success":true,"HRG":"H)" + std::to_string(i) + R"("})");
    for (int i = 0; i < 4; ++i) records.emplace_back(request, R"({"Success":true,"HRG":"LATE"})");
    const std::string summary = Summary(records);
    EXPECT_NE(summary.find("most frequent HRGs of APC spells:\n           4  LATE\n"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("(others)"), std::string::npos) << summary;
}

// The workers' tallies merged give the summary that one tally of every record gives.
TEST(GroupingStats, MergedHalvesSumUpAsOne) {
    const std::string request = R"({"Group":"APC"})";
    GroupingStats whole, first, second;
    for (int i = 0; i < 20000; ++i) {
        const std::string response = R"({"Success":true,"HRG":"H)" + std::to_string(i % 7000) + R"("})";
        std::string a = response, b = response;
        whole.Add(request.c_str(), a.data(), {0, static_cast<uint64_t>(i)});
        (i % 2 == 0 ? first : second).Add(request.c_str(), b.data(), {0, static_cast<uint64_t>(i)});
    }
    first.Merge(second);
    EXPECT_EQ(Printed(first), Printed(whole));
}

}  // namespace
}  // namespace quorvane::host
