// Reference data built to break the loaders: each ends in false or the load error, never a crash.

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

// The sample folder with one file replaced by `plain`, enciphered.
class HostileData : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quorvane-hostile-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Replace(const char* file, const std::string& plain) {
        for (const char* name : kFiles) {
            fs::remove(dir_ / name);
            fs::copy_file(testing::SampleDataDir() + name, dir_ / name);
        }
        std::ofstream(dir_ / file, std::ios::binary | std::ios::trunc) << EncipherDataFile(plain, DataFileKey());
    }

    // Prepares on the folder and groups every sample request; a load error is a defined outcome.
    void PrepareAndGroup() {
        Processor processor;
        try {
            processor.Prepare((dir_.string() + "/").c_str());
        } catch (const char* message) {
            EXPECT_NE(std::string(message).find("missing"), std::string::npos) << message;
        }
        for (const std::string& request : testing::SampleRequests()) {
            const std::string response = testing::Group(processor, request);
            EXPECT_EQ(response.front(), '{');
        }
    }

    fs::path dir_;
};

TEST_F(HostileData, RowsOfThousandsOfFieldsInEveryFile) {
    std::string wide;
    for (int i = 0; i < 5000; ++i) wide += "f" + std::to_string(i) + ",";
    wide += "last\n";
    for (const char* file : kFiles) {
        Replace(file, wide + wide + "A,B\n");
        PrepareAndGroup();
    }
}

TEST_F(HostileData, DanglingNamesStopTheLoadWithItsMessage) {
    const std::pair<const char*, std::string> cases[] = {
        {"RuleDefs.csv.enc", "R1,DataItemInList,Diagnosis,1,1,0,NoSuchList\n"},
        {"TriggerAndRulesToHrg.csv.enc", "header\nCore1,ICD,A000,NoSuchRule,AA01A,,NoSuchGate,\n"},
        {"Combination.csv.enc", "header\nK401,NoSuchRule,K402\n"},
    };
    for (const auto& [file, plain] : cases) {
        Replace(file, plain);
        Processor processor;
        EXPECT_THROW(processor.Prepare((dir_.string() + "/").c_str()), const char*) << file;
        PrepareAndGroup();
    }
}

TEST_F(HostileData, RandomBytesAsEveryFile) {
    std::mt19937 random(7);
    for (const char* file : kFiles)
        for (int round = 0; round < 5; ++round) {
            std::string noise(1 + random() % 20000, '\0');
            for (char& c : noise) c = static_cast<char>(random());
            Replace(file, noise);
            PrepareAndGroup();
        }
}

}  // namespace
}  // namespace quorvane
