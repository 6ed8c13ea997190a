// The comparison of two versions' responses: what each kind of change counts as, how transitions pair
// and sort, what workers merge to, and the page and CSV written from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quorvane/compare/comparesummary.h"
#include "quorvane/compare/reportpage.h"
#include "quorvane/compare/versioncomparison.h"

namespace quorvane::host {
namespace {

struct Record {
    std::string group;
    std::string base;
    std::string next;  // the same as base when empty
};

std::string Request(const std::string& group) { return R"({"Group":")" + group + R"(","Spell":{}})"; }

void Add(VersionComparison& comparison, const Record& record, uint64_t line) {
    std::string base = record.base, next = record.next;  // parsed in place
    const bool same = next.empty() || next == base;
    comparison.Add(Request(record.group).c_str(), base.data(), same ? nullptr : next.data(), {0, line});
}

VersionComparison Compared(const std::vector<Record>& records) {
    VersionComparison comparison;
    uint64_t line = 0;
    for (const Record& record : records) Add(comparison, record, ++line);
    return comparison;
}

std::string Described(const std::vector<Transition>& transitions) {
    std::string text;
    for (const Transition& t : transitions)
        text += t.mode + " " + LevelName(t.level) + " " + t.from + ">" + t.to + " " + std::to_string(t.count) + "\n";
    return text;
}

// Each record falls in exactly one of: unchanged, HRG changed, errors alone changed, other items alone
// changed; being grouped by one version only comes on top of an HRG change.
TEST(VersionComparison, CountsEachKindOfChange) {
    struct Case {
        const char* what;
        Record record;
        uint64_t changed, hrgChanged, errorsOnly, newlyGrouped, noLongerGrouped;
    };
    const Case cases[] = {
        {"the same response",
         {"APC", R"({"Success":true,"HRG":"EB10Z","Episodes":[{"HRG":"EB10Z"}]})", ""},
         0,
         0,
         0,
         0,
         0},
        {"the spell's HRG",
         {"APC", R"({"Success":true,"HRG":"DZ11Z","Episodes":[{"HRG":"DZ11Z"}]})",
          R"({"Success":true,"HRG":"DZ11A","Episodes":[{"HRG":"DZ11Z"}]})"},
         1,
         1,
         0,
         0,
         0},
        {"an episode's HRG under the same spell HRG",
         {"APC", R"({"Success":true,"HRG":"ED28A","Episodes":[{"HRG":"DZ11Z"},{"HRG":"ED28A"}]})",
          R"({"Success":true,"HRG":"ED28A","Episodes":[{"HRG":"DZ11B"},{"HRG":"ED28A"}]})"},
         1,
         1,
         0,
         0,
         0},
        {"grouped now",
         {"APC",
          R"({"Success":false,"HRG":"UZ01Z","Episodes":[{"HRG":"UZ01Z","Errors":[{"Field":"Diagnosis","Message":"UZ02"}]}]})",
          R"({"Success":true,"HRG":"WD11Z","Episodes":[{"HRG":"WD11Z"}]})"},
         1,
         1,
         0,
         1,
         0},
        {"no longer grouped",
         {"NAC", R"({"Success":true,"Episodes":[{"HRG":"JC42Z"}]})",
          R"({"Success":false,"Episodes":[{"HRG":"UZ01Z","Errors":[{"Field":"Procedure","Message":"is invalid"}]}]})"},
         1,
         1,
         0,
         0,
         1},
        {"one episode of two no longer grouped",
         {"PCC", R"({"Success":true,"Episodes":[{"HRG":"XB06Z"},{"HRG":"XB06Z"}]})",
          R"({"Success":true,"Episodes":[{"HRG":"XB06Z"},{"HRG":"UZ01Z"}]})"},
         1,
         1,
         0,
         0,
         1},
        {"one more error, the same HRG",
         {"NRD", R"({"Success":false,"Episodes":[{"Errors":[{"Field":"RenalMod","Message":"UZ14"}],"HRG":"UZ01Z"}]})",
          R"({"Success":false,"Episodes":[{"Errors":[{"Field":"RenalMod","Message":"is invalid"},{"Field":"RenalMod","Message":"UZ14"}],"HRG":"UZ01Z"}]})"},
         1,
         0,
         1,
         0,
         0},
        {"an error that moves to the next episode",
         {"EM",
          R"({"Success":false,"Episodes":[{"Errors":[{"Field":"Age","Message":"is blank"}],"HRG":"UZ01Z"},{"HRG":"UZ01Z"}]})",
          R"({"Success":false,"Episodes":[{"HRG":"UZ01Z"},{"Errors":[{"Field":"Age","Message":"is blank"}],"HRG":"UZ01Z"}]})"},
         1,
         0,
         1,
         0,
         0},
        {"an error that moves from the spell to its episode",
         {"APC",
          R"({"Success":false,"Errors":[{"Field":"SEX","Message":"is blank"}],"HRG":"UZ01Z","Episodes":[{"HRG":"UZ01Z"}]})",
          R"({"Success":false,"HRG":"UZ01Z","Episodes":[{"Errors":[{"Field":"SEX","Message":"is blank"}],"HRG":"UZ01Z"}]})"},
         1,
         0,
         1,
         0,
         0},
        {"an error's value",
         {"EM",
          R"({"Success":false,"Episodes":[{"Errors":[{"Field":"Age","Message":"is invalid","Value":"1"}],"HRG":"UZ01Z"}]})",
          R"({"Success":false,"Episodes":[{"Errors":[{"Field":"Age","Message":"is invalid","Value":"2"}],"HRG":"UZ01Z"}]})"},
         1,
         0,
         1,
         0,
         0},
        {"other items only",
         {"APC", R"({"Success":true,"HRG":"ED28A","UnbundledHRG":["SB01Z"],"Episodes":[{"HRG":"ED28A"}]})",
          R"({"Success":true,"HRG":"ED28A","UnbundledHRG":["SB02Z"],"Episodes":[{"HRG":"ED28A"}]})"},
         1,
         0,
         0,
         0,
         0},
        {"one more episode, with the same HRG as the first",
         {"PCC", R"({"Success":true,"Episodes":[{"HRG":"XB06Z"}]})",
          R"({"Success":true,"Episodes":[{"HRG":"XB06Z"},{"HRG":"XB06Z"}]})"},
         1,
         1,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        const VersionComparison comparison = Compared({c.record});
        const auto modes = comparison.Modes();
        ASSERT_EQ(modes.size(), 1u) << c.what;
        const VersionComparison::Totals& totals = modes.at(c.record.group);
        EXPECT_EQ(totals.records, 1u) << c.what;
        EXPECT_EQ(totals.changed, c.changed) << c.what;
        EXPECT_EQ(totals.hrgChanged, c.hrgChanged) << c.what;
        EXPECT_EQ(totals.errorsOnly, c.errorsOnly) << c.what;
        EXPECT_EQ(totals.newlyGrouped, c.newlyGrouped) << c.what;
        EXPECT_EQ(totals.noLongerGrouped, c.noLongerGrouped) << c.what;
    }
}

// Spells pair by their HRG, episodes by position (one only a version has pairs with no HRG); rows sort
// by mode, spells before episodes, the largest count first, then by the HRGs.
TEST(VersionComparison, TransitionsPairAndSort) {
    const VersionComparison comparison = Compared({
        {"NAC", R"({"Success":true,"Episodes":[{"HRG":"WF01B"}]})", ""},
        {"APC", R"({"Success":true,"HRG":"ED28A","Episodes":[{"HRG":"DZ11Z"},{"HRG":"ED28A"}]})",
         R"({"Success":true,"HRG":"ED28A","Episodes":[{"HRG":"DZ11B"},{"HRG":"ED28A"}]})"},
        {"APC", R"({"Success":true,"HRG":"DZ11Z","Episodes":[{"HRG":"DZ11Z"}]})",
         R"({"Success":true,"HRG":"DZ11A","Episodes":[{"HRG":"DZ11A"}]})"},
        {"APC", R"({"Success":true,"HRG":"ED28A","Episodes":[{"HRG":"ED28A"}]})", ""},
        {"PCC", R"({"Success":true,"Episodes":[{"HRG":"XB06Z"},{"HRG":"XB07Z"}]})",
         R"({"Success":true,"Episodes":[{"HRG":"XB06Z"}]})"},
        {"NAC", R"({"Success":true,"Episodes":[{"HRG":"WF01B"}]})", ""},
        {"EM", R"({"Success":false,"Errors":[{"Field":"PLUGIN"}],"Episodes":[]})", ""},
    });
    EXPECT_EQ(Described(comparison.Transitions()),
              "APC spell ED28A>ED28A 2\n"
              "APC spell DZ11Z>DZ11A 1\n"
              "APC episode ED28A>ED28A 2\n"
              "APC episode DZ11Z>DZ11A 1\n"
              "APC episode DZ11Z>DZ11B 1\n"
              "NAC episode WF01B>WF01B 2\n"
              "PCC episode XB06Z>XB06Z 1\n"
              "PCC episode XB07Z> 1\n");
    // A record with no HRG anywhere is counted, with no transition.
    EXPECT_EQ(comparison.Modes().at("EM").records, 1u);
}

// What `group` counts as no grouping request is left out here too, and so is a line whose response
// was too long; both are named by the first of their lines in input order.
TEST(VersionComparison, LinesLeftOutAreCountedApart) {
    VersionComparison comparison;
    std::string empty = "{}", broken = "not JSON", other = "{}";
    EXPECT_FALSE(comparison.Add("[1]", empty.data(), nullptr, {0, 4}));
    EXPECT_FALSE(comparison.Add("x", broken.data(), other.data(), {0, 2}));
    comparison.AddOversized({1, 7});
    std::string answered = R"({"Success":true,"Episodes":[{"HRG":"VB03Z"}]})";
    EXPECT_TRUE(comparison.Add(Request("EM").c_str(), answered.data(), nullptr, {0, 1}));
    EXPECT_EQ(comparison.Lines(), 4u);
    EXPECT_EQ(comparison.All().records, 1u);
    EXPECT_EQ(comparison.NotRequests().count, 2u);
    EXPECT_EQ(comparison.NotRequests().Places({"a.jsonl", "b.jsonl"}), "a.jsonl:2, a.jsonl:4");
    EXPECT_EQ(comparison.Oversized().Places({"a.jsonl", "b.jsonl"}), "b.jsonl:7");
}

// However the records are shared among workers, the merged counts are those of one worker.
TEST(VersionComparison, MergedWorkersCountAsOne) {
    std::vector<Record> records;
    for (int i = 0; i < 30; ++i) {
        const std::string hrg = "AA" + std::to_string(10 + i % 4) + "Z";
        records.push_back({i % 3 == 0 ? "APC" : "NAC",
                           R"({"Success":true,"HRG":")" + hrg + R"(","Episodes":[{"HRG":")" + hrg + R"("}]})",
                           i % 5 == 0 ? R"({"Success":true,"HRG":"UZ01Z","Episodes":[{"HRG":"UZ01Z"}]})" : ""});
    }
    const VersionComparison one = Compared(records);
    VersionComparison parts[3];
    for (size_t i = 0; i < records.size(); ++i) Add(parts[(i * 7) % 3], records[i], i + 1);
    VersionComparison merged;
    for (const VersionComparison& part : parts) merged.Merge(part);
    EXPECT_EQ(Described(merged.Transitions()), Described(one.Transitions()));
    const auto a = merged.Modes(), b = one.Modes();
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [mode, totals] : b) {
        EXPECT_EQ(a.at(mode).records, totals.records) << mode;
        EXPECT_EQ(a.at(mode).changed, totals.changed) << mode;
        EXPECT_EQ(a.at(mode).noLongerGrouped, totals.noLongerGrouped) << mode;
    }
}

// Requests with ever new "Group" texts, and a plug-in with ever new HRGs, cannot grow the counts
// without bound; every record still counts.
TEST(VersionComparison, CountsStayBoundedWhateverTheTexts) {
    VersionComparison comparison;
    const uint64_t records = (uint64_t{1} << 18) + 100;
    for (uint64_t i = 0; i < records; ++i) {
        std::string response = R"({"Success":true,"Episodes":[{"HRG":"H)" + std::to_string(i) + R"("}]})";
        const std::string mode = i < 100 ? "M" + std::to_string(i) : "EM";
        comparison.Add(Request(mode).c_str(), response.data(), nullptr, {0, i + 1});
    }
    const auto modes = comparison.Modes();
    EXPECT_LE(modes.size(), 65u);
    EXPECT_EQ(modes.count("(others)"), 1u);
    EXPECT_EQ(comparison.All().records, records);
    uint64_t counted = 0, rows = 0;
    for (const Transition& transition : comparison.Transitions()) {
        counted += transition.count;
        ++rows;
    }
    EXPECT_EQ(counted, records);
    EXPECT_LT(rows, records);
}

ReportFacts Facts() {
    ReportFacts facts;
    facts.base = R"(v1 "a" & <b>)";
    facts.next = "v2's";
    facts.inputNames = {"in<1>.jsonl"};
    facts.maxResponse = 1000;
    return facts;
}

// Texts from the command line, the requests and the plug-in reach the page only escaped.
TEST(ReportPage, EscapesEveryTextItShows) {
    VersionComparison comparison;
    std::string base = R"({"Success":true,"Episodes":[{"HRG":"<i>X"}]})",
                next = R"({"Success":true,"Episodes":[{"HRG":"Y&"}]})";
    comparison.Add(R"({"Group":"<script>alert(1)</script>"})", base.data(), next.data(), {0, 1});
    std::string empty = "{}";
    comparison.Add("<img src=x>", empty.data(), nullptr, {0, 2});
    const std::string page = ReportPage(comparison, comparison.Transitions(), Facts());
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<1>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    for (const char* escaped : {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;i&gt;X", "Y&amp;",
                                "v1 &quot;a&quot; &amp; &lt;b&gt;", "v2&#39;s", "in&lt;1&gt;.jsonl:2"})
        EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
    EXPECT_EQ(HtmlEscaped(R"(<a href="x">'&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

// The page stands alone, charts only the 20 largest changes of HRG, largest first, and says when the
// two versions are the same data.
TEST(ReportPage, StandsAloneAndChartsTheLargestChanges) {
    VersionComparison comparison;
    uint64_t line = 0;
    for (int change = 1; change <= 25; ++change) {
        for (int i = 0; i < change; ++i) {
            std::string base = R"({"Success":true,"Episodes":[{"HRG":"A)" + std::to_string(change) + R"("}]})";
            std::string next = R"({"Success":true,"Episodes":[{"HRG":"B)" + std::to_string(change) + R"("}]})";
            comparison.Add(R"({"Group":"EM"})", base.data(), next.data(), {0, ++line});
        }
    }
    std::string unchanged = R"({"Success":true,"Episodes":[{"HRG":"C1"}]})";
    for (int i = 0; i < 100; ++i) comparison.Add(R"({"Group":"EM"})", unchanged.data(), nullptr, {0, ++line});
    ReportFacts facts = Facts();
    std::string page = ReportPage(comparison, comparison.Transitions(), facts);
    for (const char* external : {"src=", "href=", "url(", "@import", "<link", "<script"})
        EXPECT_EQ(page.find(external), std::string::npos) << external;
    size_t bars = 0;
    for (size_t at = page.find("<rect"); at != std::string::npos; at = page.find("<rect", at + 1)) ++bars;
    EXPECT_EQ(bars, 20u);
    EXPECT_NE(page.find("The 20 largest changes of HRG"), std::string::npos);
    const size_t largest = page.find("A25 \u2192 B25"), smallest = page.find("A6 \u2192 B6");
    ASSERT_NE(largest, std::string::npos);
    ASSERT_NE(smallest, std::string::npos);
    EXPECT_LT(largest, smallest);
    EXPECT_EQ(page.find("A5 \u2192 B5: "), std::string::npos);  // 21st: not charted
    EXPECT_EQ(page.find("C1 \u2192 C1: "), std::string::npos);  // unchanged: in the table, not charted
    EXPECT_EQ(page.find("same reference data"), std::string::npos);
    facts.sameVersion = true;
    page = ReportPage(comparison, comparison.Transitions(), facts);
    EXPECT_NE(page.find("same reference data"), std::string::npos);
}

TEST(TransitionsCsv, OneRowPerTransitionQuotedWhereNeeded) {
    const std::vector<Transition> transitions = {{"APC", Level::Spell, "DZ11Z", "DZ11A", 3},
                                                 {R"(X,"Y")", Level::Episode, "", "UZ01Z", 1}};
    EXPECT_EQ(TransitionsCsv(transitions),
              "Group,Level,FromHRG,ToHRG,Count\n"
              "APC,spell,DZ11Z,DZ11A,3\n"
              "\"X,\"\"Y\"\"\",episode,,UZ01Z,1\n");
}

}  // namespace
}  // namespace quorvane::host
