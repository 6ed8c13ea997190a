// CS_Explain: the response of CS_Process with the steps of its grouping, which can never disagree with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generator/classification.h"
#include "generator/random.h"
#include "generator/requests.h"
#include "plugin/processor.h"
#include "refdata/datafilekey.h"
#include "refdata/datafiles.h"
#include "support/builtplugin.h"
#include "support/explanationcheck.h"
#include "support/preparedprocessor.h"
#include "support/response.h"
#include "support/sampledata.h"

namespace quorvane {
namespace {

using testing::PlainFiles;

PlainFiles SamplePlain() { return {testing::SampleTable("TriggerAndRulesToHrg"), testing::SampleTable("RuleDefs")}; }

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string ModeOf(const std::string& request) {
    const size_t at = request.find("\"Group\":\"");
    return at == std::string::npos ? std::string() : request.substr(at + 9, request.find('"', at + 9) - at - 9);
}

// What a run of explanations showed, so that a test can tell its checks had something to check.
struct Tally {
    int grouped = 0;
    size_t rows = 0;
    size_t failedConditions = 0;
    std::set<std::string> modes;
};

// Each explanation is the plain response with "Trace" at its end, and keeps its promises.
Tally ExpectPromisesKept(Processor& processor, const std::vector<std::string>& requests, const PlainFiles& plain) {
    const testing::ExplanationCheck check(plain);
    Tally tally;
    for (const std::string& request : requests) {
        const std::string explained = testing::Explain(processor, request);
        EXPECT_EQ(testing::WithoutTrace(explained), testing::Group(processor, request)) << request;
        int grouped = 0;
        for (const std::string& fault : check.Faults(explained, &grouped))
            ADD_FAILURE() << fault << "\n  request: " << request << "\n  explained: " << explained;
        tally.grouped += grouped;
        tally.rows += Occurrences(explained, "\"Row\":");
        tally.failedConditions += Occurrences(explained, "\"FailedCondition\":");
        if (grouped > 0) tally.modes.insert(ModeOf(request));
    }
    return tally;
}

TEST(Explain, EverySampleRequestKeepsThePromises) {
    const Tally tally = ExpectPromisesKept(testing::PreparedProcessor(), testing::SampleRequests(), SamplePlain());
    EXPECT_GE(tally.grouped, static_cast<int>(testing::SampleRequests().size()));
    EXPECT_EQ(tally.modes.size(), 7u);
    EXPECT_GT(tally.rows, 0u);
    EXPECT_GT(tally.failedConditions, 0u);
}

// A quoted field may hold line breaks: a row is named by the physical line it starts on.
TEST(Explain, RowsAreThePhysicalLinesOfTheTriggerFile) {
    const testing::DataDirectory dir;
    const testing::SampleEdit edit = testing::Replacing("TriggerAndRulesToHrg", "Acute myocardial infarction",
                                                        "\"Acute myocardial\ninfarction,\nfirst\"");
    testing::WriteSampleData(dir.Path(), DataFileKey(), edit);
    PlainFiles plain = SamplePlain();
    edit("TriggerAndRulesToHrg", plain.triggers);
    Processor processor;
    ASSERT_TRUE(processor.Prepare(dir.Path().c_str()));
    const Tally tally = ExpectPromisesKept(processor, testing::SampleRequests(), plain);
    EXPECT_GT(tally.rows, 0u);
}

// The generator's classification on a small scale: rules of every kind, tables of every mode.
TEST(Explain, GeneratedRequestsOfEveryModeKeepThePromises) {
    generator::Tables sample;
    for (const char* table : {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination", "Code"})
        sample[std::string(table) + ".csv"] = testing::SampleTable(table);
    const generator::ValueLists valid = generator::ReadValidationLists(sample.at("ValidationLists.csv"));
    generator::Counts counts;
    counts.diagnoses = 3000;
    counts.procedures = 1500;
    counts.listRows = 60000;
    counts.ruleRows = 2000;
    counts.triggerRows = 8000;
    counts.combinationRows = 400;
    generator::Random rng(28);
    generator::Tables tables;
    const generator::CodePools pools = generator::WriteClassification(sample, valid, counts, rng, tables);

    const testing::DataDirectory dir;
    for (const auto& [name, text] : tables) dir.WriteEnciphered(name + ".enc", text, DataFileKey());
    Processor processor;
    ASSERT_TRUE(processor.Prepare(dir.Path().c_str()));

    std::ostringstream lines;
    generator::WriteRequests(lines, 3000, valid, pools, rng);
    std::vector<std::string> requests;
    std::istringstream in(lines.str());
    for (std::string line; std::getline(in, line);) requests.push_back(line);

    const Tally tally =
        ExpectPromisesKept(processor, requests, {tables.at("TriggerAndRulesToHrg.csv"), tables.at("RuleDefs.csv")});
    EXPECT_EQ(tally.modes, (std::set<std::string>{"ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"}));
    EXPECT_GT(tally.grouped, 2000);
    EXPECT_GT(tally.failedConditions, 0u);
}

// What is no request has no response to extend; a request that groups nothing has an empty trace.
TEST(Explain, AnswersThatGroupNothingCarryAnEmptyTrace) {
    Processor& processor = testing::PreparedProcessor();
    for (const std::string request : {"not JSON", "[]", "{\"Spell\":{}}"})
        EXPECT_EQ(testing::Explain(processor, request), "{}") << request;
    const std::string unknownMode = R"({"Group":"XYZ","Spell":{"Episodes":[{"Id":"1"}]}})";
    const std::string explained = testing::Explain(processor, unknownMode);
    EXPECT_EQ(testing::WithoutTrace(explained), testing::Group(processor, unknownMode));
    EXPECT_EQ(explained.substr(explained.size() - 12), ",\"Trace\":[]}");
}

TEST(Explain, AGrouperExplainsAsTheProcessorPreparedOnTheSameFolder) {
    const testing::PluginExports& plugin = testing::BuiltPlugin();
    char error[512] = "";
    void* grouper = plugin.CS_Open(testing::SampleDataDir().c_str(), error, sizeof error);
    ASSERT_NE(grouper, nullptr) << error;
    for (const std::string& request : testing::SampleRequests()) {
        const std::string explained = testing::CollectText([&](char* buffer, uint64_t capacity) {
            return plugin.CS_ExplainWith(grouper, request.c_str(), buffer, capacity);
        });
        EXPECT_EQ(explained, testing::Explain(testing::PreparedProcessor(), request));
    }
    plugin.CS_Close(grouper);

    char untouched[512];
    std::fill(std::begin(untouched), std::end(untouched), 'x');
    EXPECT_EQ(plugin.CS_ExplainWith(nullptr, "{}", untouched, sizeof untouched), 0);
    EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(sizeof untouched, 'x'));
}

}  // namespace
}  // namespace quorvane
