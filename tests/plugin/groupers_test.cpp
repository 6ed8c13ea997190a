// Independent groupers, through the exports of the built plug-in as a host reaches them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "refdata/datafilekey.h"
#include "refdata/datafiles.h"
#include "support/builtplugin.h"
#include "support/guardedbuffer.h"
#include "support/preparedprocessor.h"
#include "support/sampledata.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::BuiltPlugin;
using testing::DataDirectory;
using testing::GroupWith;
using testing::GuardedBuffer;
using testing::PluginExports;
using testing::SampleDataDir;
using testing::SampleRequests;

const PluginExports& Plugin() { return BuiltPlugin(); }

// The error text of an open, and its handle (closed by the caller).
struct Opened {
    void* grouper;
    std::string error;
};

Opened Open(const char* folder, const char* key = nullptr) {
    std::string error(4096, 'x');
    void* grouper = Plugin().CS_OpenWithKey(folder, key, error.data(), error.size());
    return {grouper, error.substr(0, error.find('\0'))};
}

// A grouper closed when the test ends, however it ends.
struct OpenGrouper {
    explicit OpenGrouper(const std::string& folder, const char* key = nullptr) : opened(Open(folder.c_str(), key)) {}
    ~OpenGrouper() { Plugin().CS_Close(opened.grouper); }
    void* get() const { return opened.grouper; }
    Opened opened;
};

std::string WithoutTrailingSeparator(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

std::string Schema(Processor& processor) {
    std::string schema(1 << 20, '\0');
    schema.resize(static_cast<size_t>(processor.GetSchema(schema.data(), schema.size())) - 1);
    return schema;
}

// Every sample request and the schema, answered by `grouper` as by the one processor prepared on the
// sample folder the way CS_Prepare prepares it.
void ExpectSampleAnswers(void* grouper) {
    Processor& processWide = testing::PreparedProcessor();
    for (const std::string& request : SampleRequests())
        EXPECT_EQ(GroupWith(grouper, request), testing::Group(processWide, request)) << request;
    EXPECT_EQ(testing::SchemaWith(grouper), Schema(processWide));
}

class Groupers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(BuiltPlugin()); }
};

TEST_F(Groupers, AnswerAsTheProcessWidePreparationOnTheSameFolderWithOrWithoutItsSeparator) {
    for (const std::string& folder : {SampleDataDir(), WithoutTrailingSeparator(SampleDataDir())}) {
        std::string error(64, 'x');
        void* grouper = Plugin().CS_Open(folder.c_str(), error.data(), error.size());
        ASSERT_NE(grouper, nullptr) << folder << ": " << error.c_str();
        EXPECT_EQ(error[0], '\0');
        ExpectSampleAnswers(grouper);
        Plugin().CS_Close(grouper);

        const OpenGrouper deploymentKey(folder, nullptr);
        ASSERT_NE(deploymentKey.get(), nullptr) << deploymentKey.opened.error;
        ExpectSampleAnswers(deploymentKey.get());
    }
    // The process-wide processor was never prepared: opening groupers left it as it was.
    std::string schema(4096, 'x');
    Plugin().CS_GetSchema(schema.data(), schema.size());
    EXPECT_STREQ(schema.c_str(),
                 R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})");
}

TEST_F(Groupers, AFolderThatDoesNotPrepareGivesNoGrouperAndSaysWhy) {
    const DataDirectory dir;
    const std::string sample = dir.Path() + "sample";
    const auto variant = [&](const std::string& name, const testing::SampleEdit& edit) {
        fs::create_directory(dir.Path() + name);
        testing::WriteSampleData(dir.Path() + name + "/", DataFileKey(), edit);
        return dir.Path() + name;
    };
    fs::create_directory(sample);
    testing::WriteSampleData(sample + "/", DataFileKey());
    for (const char* name : {"Lists.csv.enc", "RuleDefs.csv.enc"}) fs::remove(sample + "/" + name);
    fs::remove(sample + "/Code.csv.enc");
    fs::create_directory(sample + "/Code.csv.enc");
    std::ofstream(dir.Path() + "plain-file") << "not a folder";

    struct Case {
        std::string folder;
        std::string error;
    };
    const Case cases[] = {
        {"", "no reference data folder was given"},
        {dir.Path() + "absent", "the reference data folder " + dir.Path() + "absent does not exist"},
        {dir.Path() + "plain-file", dir.Path() + "plain-file is not a folder"},
        // Missing files are named first, before any load error the rest would give.
        {sample, "in the reference data folder " + sample +
                     ", Lists.csv.enc is missing, RuleDefs.csv.enc is missing, Code.csv.enc is not a regular file"},
        {variant("unknown-list", testing::Replacing("RuleDefs", ",Major_CC", ",NoSuchList")),
         "InputRules - Rule list missing from list database"},
        {variant("unknown-rule", testing::Replacing("TriggerAndRulesToHrg", ",R_MajorCC,", ",R_NoSuchRule,")),
         "ImportTriggers  - Rule missing from table"},
        {variant("no-renal-table", testing::Replacing("TriggerAndRulesToHrg", "\nRenal,", "\nKidney,")),
         "the reference data in " + dir.Path() +
             "no-renal-table did not prepare the mode NRD: it lacks a list or table it needs, or the files are "
             "enciphered with another key"},
        {variant("no-approach-list", testing::Replacing("Lists", "Approach,", "Approaches,")),
         "the reference data in " + dir.Path() +
             "no-approach-list did not prepare the modes ACC, APC, EM, NAC, NCC, NRD, PCC: each lacks a list or "
             "table it needs, or the files are enciphered with another key"},
    };
    for (const Case& c : cases) {
        const Opened opened = Open(c.folder.c_str());
        EXPECT_EQ(opened.grouper, nullptr) << c.folder;
        EXPECT_EQ(opened.error, c.error);
        Plugin().CS_Close(opened.grouper);
    }
    EXPECT_EQ(Open(nullptr).error, "no reference data folder was given");
    EXPECT_EQ(Plugin().CS_Open(nullptr, nullptr, 0), nullptr);
}

TEST_F(Groupers, OpenWithKeyDeciphersWithThatKeyAndNeverShowsIt) {
    constexpr const char* kOtherKey = "An0ther_K3y_2027";
    const DataDirectory other;
    testing::WriteSampleData(other.Path(), kOtherKey);

    const OpenGrouper keyed(other.Path(), kOtherKey);
    ASSERT_NE(keyed.get(), nullptr) << keyed.opened.error;
    ExpectSampleAnswers(keyed.get());

    // The deployment setting cannot read them, and the other key cannot read the sample.
    for (const Opened& failed : {Open(other.Path().c_str()), Open(SampleDataDir().c_str(), kOtherKey)}) {
        EXPECT_EQ(failed.grouper, nullptr);
        EXPECT_FALSE(failed.error.empty());
        EXPECT_EQ(failed.error.find(kOtherKey), std::string::npos) << failed.error;
        EXPECT_EQ(failed.error.find(DataFileKey()), std::string::npos) << failed.error;
    }
}

TEST_F(Groupers, TheErrorTextStaysInsideItsBufferAtEveryCapacity) {
    const std::string folder = SampleDataDir() + "absent";
    const std::string full = Open(folder.c_str()).error;
    ASSERT_EQ(full, "the reference data folder " + folder + " does not exist");
    for (size_t capacity = 0; capacity <= full.size() + 2; ++capacity) {
        GuardedBuffer error(capacity);
        EXPECT_EQ(Plugin().CS_Open(folder.c_str(), error.data(), capacity), nullptr);
        if (capacity == 0) continue;
        const size_t kept = std::min(full.size(), capacity - 1);
        EXPECT_EQ(std::string(error.data(), kept), full.substr(0, kept)) << capacity;
        EXPECT_EQ(error.data()[kept], '\0') << capacity;
    }
    EXPECT_EQ(Plugin().CS_Open(folder.c_str(), nullptr, 1000), nullptr);

    // A grouper that opens leaves an empty text, even in one byte.
    GuardedBuffer one(1);
    void* grouper = Plugin().CS_Open(SampleDataDir().c_str(), one.data(), 1);
    EXPECT_NE(grouper, nullptr);
    EXPECT_EQ(one.data()[0], '\0');
    Plugin().CS_Close(grouper);
}

TEST_F(Groupers, KeepTheBufferContractOfTheProcessWideExportsAndANullHandleAnswersNothing) {
    const OpenGrouper grouper(SampleDataDir());
    ASSERT_NE(grouper.get(), nullptr) << grouper.opened.error;
    Processor& processWide = testing::PreparedProcessor();
    const std::string& request = SampleRequests().front();
    const size_t length = testing::Group(processWide, request).size();
    for (size_t capacity : {size_t{0}, size_t{255}, size_t{256}, length, length + 1}) {
        GuardedBuffer expected(capacity), actual(capacity);
        if (capacity > 0) {
            std::memset(expected.data(), 'x', capacity);
            std::memset(actual.data(), 'x', capacity);
        }
        EXPECT_EQ(Plugin().CS_ProcessWith(grouper.get(), request.c_str(), actual.data(), capacity),
                  processWide.Process(0, request.c_str(), expected.data(), capacity))
            << capacity;
        if (capacity > 0) {
            EXPECT_EQ(std::string(actual.data(), capacity), std::string(expected.data(), capacity)) << capacity;
        }
    }
    EXPECT_EQ(Plugin().CS_GetSchemaWith(grouper.get(), nullptr, 0), processWide.GetSchema(nullptr, 0));

    std::string buffer(4096, 'x');
    EXPECT_EQ(Plugin().CS_ProcessWith(nullptr, request.c_str(), buffer.data(), buffer.size()), 0);
    EXPECT_EQ(Plugin().CS_GetSchemaWith(nullptr, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(buffer, std::string(4096, 'x'));
    Plugin().CS_Close(nullptr);
}

// Two groupers on different data, grouped on eight threads at once; then one is closed while the
// threads go on with the other. Each answers exactly as a processor prepared on its folder alone.
TEST(Concurrency, TwoGroupersOnDifferentDataOnEightThreadsThenOneClosedWhileTheOtherGoesOn) {
    ASSERT_NO_THROW(BuiltPlugin());
    const DataDirectory changed;
    testing::WriteSampleData(changed.Path(), DataFileKey(),
                             testing::Replacing("TriggerAndRulesToHrg", ",LD01A,", ",LD01B,"));
    Processor alone;
    ASSERT_TRUE(alone.Prepare(changed.Path().c_str()));

    const std::vector<std::string>& requests = SampleRequests();
    std::vector<std::string> expected[2];
    for (const std::string& request : requests) {
        expected[0].push_back(testing::Group(testing::PreparedProcessor(), request));
        expected[1].push_back(testing::Group(alone, request));
    }
    ASSERT_NE(expected[0], expected[1]) << "the changed trigger row changes no sample answer";

    void* groupers[2] = {Open(SampleDataDir().c_str()).grouper, Open(changed.Path().c_str()).grouper};
    ASSERT_NE(groupers[0], nullptr);
    ASSERT_NE(groupers[1], nullptr);

    constexpr int kThreads = 8;
    constexpr int kRounds = 10;
    std::atomic<int> mismatches{0};
    std::atomic<int> doneWithFirst{0};
    std::atomic<bool> firstClosed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto group = [&](int which, size_t i) {
                if (GroupWith(groupers[which], requests[i]) != expected[which][i]) ++mismatches;
            };
            for (int round = 0; round < kRounds; ++round)
                for (size_t i = 0; i < requests.size(); ++i) group(static_cast<int>((i + t + round) % 2), i);
            ++doneWithFirst;
            // The second goes on until the first is closed, and for one whole round after.
            bool closed = false;
            do {
                closed = firstClosed.load();
                for (size_t i = 0; i < requests.size(); ++i)
                    group(1, (i + static_cast<size_t>(t) * 5) % requests.size());
            } while (!closed);
        });
    }
    while (doneWithFirst.load() < kThreads) std::this_thread::yield();
    Plugin().CS_Close(groupers[0]);
    firstClosed = true;
    for (auto& thread : threads) thread.join();
    Plugin().CS_Close(groupers[1]);
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace quorvane
