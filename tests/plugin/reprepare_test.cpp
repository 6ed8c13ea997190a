// A second preparation that fails must not leave modes pointing into the tables it emptied.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "plugin/processor.h"
#include "refdata/datafilekey.h"
#include "refdata/encipher.h"
#include "support/preparedprocessor.h"
#include "support/sampledata.h"

namespace quorvane {
namespace {
namespace fs = std::filesystem;

const char* const kFiles[] = {"ValidationLists.csv.enc",      "Lists.csv.enc",       "RuleDefs.csv.enc",
                              "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};

class Reprepare : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quorvane-reprepare-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
        for (const char* name : kFiles) fs::copy_file(testing::SampleDataDir() + name, dir_ / name);
        ASSERT_TRUE(processor_.Prepare(Dir().c_str()));
        ASSERT_FALSE(AnswersUnknownMethod());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Dir() const { return dir_.string() + "/"; }
    bool AnswersUnknownMethod() {
        return testing::Group(processor_, testing::SampleRequests().front()).find("Unknown grouping method") !=
               std::string::npos;
    }

    fs::path dir_;
    Processor processor_;
};

TEST_F(Reprepare, ALoadErrorLeavesNoModeReachable) {
    std::ofstream(dir_ / "RuleDefs.csv.enc", std::ios::binary | std::ios::trunc)
        << EncipherDataFile("R1,True,,,,,NoSuchList\n", DataFileKey());
    EXPECT_THROW(processor_.Prepare(Dir().c_str()), const char*);
    EXPECT_TRUE(AnswersUnknownMethod());
    // A good load afterwards brings every mode back.
    fs::remove(dir_ / "RuleDefs.csv.enc");
    fs::copy_file(testing::SampleDataDir() + "RuleDefs.csv.enc", dir_ / "RuleDefs.csv.enc");
    EXPECT_TRUE(processor_.Prepare(Dir().c_str()));
    EXPECT_FALSE(AnswersUnknownMethod());
}

TEST_F(Reprepare, AMissingFileLeavesNoModeReachable) {
    fs::remove(dir_ / "Code.csv.enc");
    EXPECT_FALSE(processor_.Prepare(Dir().c_str()));
    EXPECT_TRUE(AnswersUnknownMethod());
    for (const std::string& request : testing::SampleRequests()) testing::Group(processor_, request);
}

}  // namespace
}  // namespace quorvane
