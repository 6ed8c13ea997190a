#include "refdata/referencedata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "refdata/datafiles.h"
#include "refdata/encipher.h"
#include "refdata/ruleengine.h"

namespace quorvane {
namespace {

using testing::DataDirectory;
using testing::kTestKey;

const char* const kFileNames[] = {"ValidationLists.csv.enc",      "Lists.csv.enc",       "RuleDefs.csv.enc",
                                  "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};

// A small consistent set of the six files.
void WriteDataSet(const DataDirectory& dir) {
    dir.WriteEnciphered("ValidationLists.csv.enc", "SEX,1\nSEX,2\n");
    dir.WriteEnciphered("Lists.csv.enc", "Approach,Y1,\nSite,Z1,\nHier,P1,5\n");
    dir.WriteEnciphered("RuleDefs.csv.enc", "Always,True,,,,,\nHasP1,DataItemInList,Procedure,1,99,,Hier\n");
    dir.WriteEnciphered(
        "TriggerAndRulesToHrg.csv.enc",
        "h,h,h,h,h,h,h,h\nCore1,OPCS,P1,HasP1,AA01A,,Always,\nCore1,OPCS,P1,Always,UZ01Z,,Always,UZ01\n");
    dir.WriteEnciphered("Combination.csv.enc", "h,h,h\nP1,HasP1,P9\n");
    dir.WriteEnciphered("Code.csv.enc", "HRG6,,UZ01Z,Invalid\n");
}

bool AllEmpty(const ReferenceData& data) {
    return data.validationLists.empty() && data.lists.empty() && data.ruleDefs.empty() && data.triggers.empty() &&
           data.combination.empty() && data.code.empty();
}

TEST(ReferenceDataLoad, ReadsTheSixFilesIntoLinkedTables) {
    DataDirectory dir;
    WriteDataSet(dir);
    ReferenceData data;
    ASSERT_TRUE(data.Load(dir.Path().c_str(), kTestKey));
    EXPECT_TRUE(data.FindValidationList("SEX")->Contains("2"));
    ASSERT_NE(data.FindList("Hier"), nullptr);
    EXPECT_EQ(data.FindRule("HasP1")->conditions[0].list, data.FindList("Hier"));
    const GateGroups* groups = data.FindGroups("Core1", "OPCS", "P1");
    ASSERT_NE(groups, nullptr);

    ApproachSiteLists approachSite;
    ASSERT_TRUE(LoadApproachSite(data, approachSite));
    Episode episode;
    episode.Array("Procedure") = {"P1"};
    OutcomeRef found = FindOutcome(approachSite, episode, *groups, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.outcome->output, "AA01A");
    episode.Array("Procedure") = {"P2"};
    found = FindOutcome(approachSite, episode, *groups, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.outcome->errorCode, "UZ01");
    EXPECT_EQ(data.FindCombination("P1")->at(0).rule, data.FindRule("HasP1"));
    EXPECT_EQ(*data.FindCode("UZ01Z"), "Invalid");
}

#if !defined(_WIN32)
// A named pipe with a writer waiting for a reader: a load that opened it would read it as an empty file
// and go on, rather than wait for ever.
class NamedPipe {
public:
    explicit NamedPipe(const std::string& path) : path_(path) {
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        writer_ = std::thread([this] {
            const int fd = open(path_.c_str(), O_WRONLY);
            if (fd >= 0) close(fd);
        });
    }
    // A reader of its own lets the writer go if the load never opened the pipe.
    ~NamedPipe() {
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (fd >= 0) close(fd);
    }

private:
    std::string path_;
    std::thread writer_;
};
#endif

// A file that is absent, or whose place holds a folder or a named pipe, is missing: its table empties
// and the other files still load.
TEST(ReferenceDataLoad, MissingFilesEmptyTheirTablesAndTheOthersStillLoad) {
    DataDirectory dir;
    ReferenceData data;
    WriteDataSet(dir);
    ASSERT_TRUE(data.Load(dir.Path().c_str(), kTestKey));
    DataDirectory none;
    EXPECT_FALSE(data.Load(none.Path().c_str(), kTestKey));
    EXPECT_TRUE(AllEmpty(data));
    ASSERT_TRUE(data.Load(dir.Path().c_str(), kTestKey));
    EXPECT_FALSE(data.Load(nullptr, kTestKey));
    EXPECT_TRUE(AllEmpty(data));

    // Without the lists or the rules, the files that name them stop the load.
    const std::pair<const char*, const char*> cases[] = {
        {"ValidationLists.csv.enc", nullptr},
        {"Lists.csv.enc", load_error::kRuleListMissing},
        {"RuleDefs.csv.enc", load_error::kTriggerRuleMissing},
        {"TriggerAndRulesToHrg.csv.enc", nullptr},
        {"Combination.csv.enc", nullptr},
        {"Code.csv.enc", nullptr},
    };
    enum class Absence { Removed, Folder, NamedPipe };
    const std::pair<Absence, const char*> absences[] = {
        {Absence::Removed, "removed"}, {Absence::Folder, "a folder"}, {Absence::NamedPipe, "a named pipe"}};
    for (const auto& [absence, how] : absences) {
#if defined(_WIN32)
        if (absence == Absence::NamedPipe) continue;
#endif
        for (const auto& [missing, error] : cases) {
            DataDirectory partial;
            WriteDataSet(partial);
            const std::string path = partial.FilePath(missing);
            std::filesystem::remove(path);
            if (absence == Absence::Folder) std::filesystem::create_directory(path);
#if !defined(_WIN32)
            std::optional<NamedPipe> pipe;
            if (absence == Absence::NamedPipe) pipe.emplace(path);
#endif
            const std::string what = std::string(missing) + ": " + how;
            ReferenceData loaded;
            if (error != nullptr) {
                try {
                    loaded.Load(partial.Path().c_str(), kTestKey);
                    ADD_FAILURE() << "no load error, " << what;
                } catch (const char* message) {
                    EXPECT_STREQ(message, error) << what;
                }
                continue;
            }
            EXPECT_FALSE(loaded.Load(partial.Path().c_str(), kTestKey)) << what;
            const size_t filled = !loaded.validationLists.empty() + !loaded.lists.empty() + !loaded.ruleDefs.empty() +
                                  !loaded.triggers.empty() + !loaded.combination.empty() + !loaded.code.empty();
            EXPECT_EQ(filled, 5u) << what;
        }
    }
}

TEST(ReferenceDataLoad, LoadErrorLeavesNoReferenceIntoReloadedTables) {
    DataDirectory dir;
    WriteDataSet(dir);
    ReferenceData data;
    ASSERT_TRUE(data.Load(dir.Path().c_str(), kTestKey));
    dir.WriteEnciphered("ValidationLists.csv.enc", "AGE,1\n");
    dir.WriteEnciphered("RuleDefs.csv.enc", "Kept,True,,,,,\nBad,DataItemInList,Procedure,1,1,,Gone\n");
    try {
        data.Load(dir.Path().c_str(), kTestKey);
        FAIL() << "no load error";
    } catch (const char* message) {
        EXPECT_STREQ(message, load_error::kRuleListMissing);
    }
    EXPECT_NE(data.FindValidationList("AGE"), nullptr);
    EXPECT_NE(data.FindRule("Kept"), nullptr);
    // The tables that pointed into the old rules are gone; the unrelated one still holds the old rows.
    EXPECT_TRUE(data.triggers.empty());
    EXPECT_TRUE(data.combination.empty());
    EXPECT_NE(data.FindCode("UZ01Z"), nullptr);
}

TEST(ReferenceDataLoad, DamagedFilesNeverCrash) {
    std::mt19937 random(11);
    const auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    };
    for (int round = 0; round < 40; ++round) {
        DataDirectory dir;
        WriteDataSet(dir);
        const char* damaged = kFileNames[round % 6];
        const std::string image = testing::ReadFile(dir.FilePath(damaged));
        switch (round / 6 % 4) {
            case 0:
                dir.WriteRaw(damaged, noise(1 + random() % 9000));
                break;
            case 1:
                dir.WriteRaw(damaged, image.substr(0, random() % image.size()));
                break;
            case 2:
                dir.WriteRaw(damaged, EncipherDataFile(DecipherDataFile(image, kTestKey), "wrong key 1234"));
                break;
            default:
                dir.WriteRaw(damaged, noise(8) + image);
                break;
        }
        ReferenceData data;
        try {
            EXPECT_TRUE(data.Load(dir.Path().c_str(), kTestKey)) << damaged;
        } catch (const char* message) {
            const std::string text = message;
            EXPECT_TRUE(text == load_error::kRuleListMissing || text == load_error::kTriggerRuleMissing ||
                        text == load_error::kCombinationRuleMissing)
                << text;
        }
    }
}

}  // namespace
}  // namespace quorvane
