// The batch summary: what it counts from each response, including responses of unusual shapes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/groupingstats.h"

namespace quorvane::host {
namespace {

std::string Printed(const GroupingStats& stats) {
    std::FILE* out = std::tmpfile();
    stats.Print(out, 0);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

std::string Summary(const std::vector<std::pair<std::string, std::string>>& records) {
    GroupingStats stats;
    for (const auto& [request, response] : records) {
        std::string buffer = response;  // parsed in place
        stats.Add(request.c_str(), buffer.data());
    }
    return Printed(stats);
}

TEST(GroupingStats, CountsModesHrgsAndErrorsFromWhereResponsesHoldThem) {
    const std::string apc = R"({"Group":"APC","Spell":{}})";
    const std::string summary = Summary({
        // The spell's HRG counts, its episodes' do not.
        {apc, R"({"Success":true,"HRG":"AA11A","Episodes":[{"Id":"1","Success":true,"HRG":"XX99X"}]})"},
        // No spell HRG: each episode's that is not empty; an element that is not an object counts nothing.
        {apc, R"({"Success":true,"Episodes":[{"HRG":"EE01A"},{"HRG":"EE01A"},{"HRG":""},5]})"},
        // Every error element counts once, by its "Message", or as no text when it has none.
        {R"({"Group":"NAC"})", R"({"Success":false,"Errors":[{"Field":"X","Message":"first"}],)"
                               R"("Episodes":[{"Success":false,"Errors":[{"Message":"first"},{"Field":"Y"},7]}]})"},
        // The first of two members of a name counts.
        {R"({"Group":"EM"})", R"({"Success":false,"Success":true,"HRG":"FF01A","HRG":"FF02A"})"},
        // Members of those names elsewhere in the response count nothing; "Errors" that is no array neither.
        {R"({"Group":"EM"})", R"({"Success":true,"Errors":"none","Other":{"HRG":"NO","Errors":[{"Message":"no"}]},)"
                              R"("Episodes":[{"Sub":{"HRG":"NO","Errors":[{"Message":"no"}]}}]})"},
        {R"({"Spell":{}})", R"({"Success":true,"HRG":"GG01A"})"},
    });
    EXPECT_EQ(summary,
              "6 records in 0.00 s (0 records/s)\n"
              "  mode          grouped    ungrouped\n"
              "  (none)              1            0\n"
              "  APC                 2            0\n"
              "  EM                  1            1\n"
              "  NAC                 0            1\n"
              "most frequent HRGs:\n"
              "           2  EE01A\n"
              "           1  AA11A\n"
              "           1  FF01A\n"
              "           1  GG01A\n"
              "most frequent errors:\n"
              "           2  \n"
              "           2  first\n");
}

TEST(GroupingStats, AnythingButAnObjectWithABooleanSuccessIsNoRequest) {
    const std::string request = R"({"Group":"APC"})";
    const std::string summary = Summary({
        {request, "{}"},
        {request, R"({"Success":"yes","HRG":"AA11A"})"},
        {request, "[true]"},
        {request, R"({"Success":true,"HRG":"AA11A")"},  // cut short: counts nothing it has read
        {request, ""},
    });
    EXPECT_EQ(summary,
              "5 records in 0.00 s (0 records/s)\n"
              "  5 lines were not a grouping request (not JSON, or no \"Group\"): answered {}\n");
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
    EXPECT_NE(summary.find("most frequent HRGs:\n           4  LATE\n"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("(others)"), std::string::npos) << summary;
}

// The workers' tallies merged give the summary that one tally of every record gives.
TEST(GroupingStats, MergedHalvesSumUpAsOne) {
    const std::string request = R"({"Group":"APC"})";
    GroupingStats whole, first, second;
    for (int i = 0; i < 20000; ++i) {
        const std::string response = R"({"Success":true,"HRG":"H)" + std::to_string(i % 7000) + R"("})";
        std::string a = response, b = response;
        whole.Add(request.c_str(), a.data());
        (i % 2 == 0 ? first : second).Add(request.c_str(), b.data());
    }
    first.Merge(second);
    EXPECT_EQ(Printed(first), Printed(whole));
}

}  // namespace
}  // namespace quorvane::host
