#include "refdata/referencedata.h"

#include <gtest/gtest.h>

#include <random>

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
    ASSERT_TRUE(data.Load(dir.Path(), kTestKey));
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

TEST(ReferenceDataLoad, MissingFilesEmptyTheirTablesAndTheOthersStillLoad) {
    DataDirectory dir;
    ReferenceData data;
    WriteDataSet(dir);
    ASSERT_TRUE(data.Load(dir.Path(), kTestKey));
    DataDirectory none;
    EXPECT_FALSE(data.Load(none.Path(), kTestKey));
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
    for (const auto& [missing, error] : cases) {
        DataDirectory partial;
        WriteDataSet(partial);
        std::filesystem::remove(partial.FilePath(missing));
        ReferenceData loaded;
        if (error != nullptr) {
            try {
                loaded.Load(partial.Path(), kTestKey);
                ADD_FAILURE() << "no load error without " << missing;
            } catch (const char* message) {
                EXPECT_STREQ(message, error);
            }
            continue;
        }
        EXPECT_FALSE(loaded.Load(partial.Path(), kTestKey)) << missing;
        const size_t filled = !loaded.validationLists.empty() + !loaded.lists.empty() + !loaded.ruleDefs.empty() +
                              !loaded.triggers.empty() + !loaded.combination.empty() + !loaded.code.empty();
        EXPECT_EQ(filled, 5u) << missing;
    }
}

TEST(ReferenceDataLoad, LoadErrorLeavesNoReferenceIntoReloadedTables) {
    DataDirectory dir;
    WriteDataSet(dir);
    ReferenceData data;
    ASSERT_TRUE(data.Load(dir.Path(), kTestKey));
    dir.WriteEnciphered("ValidationLists.csv.enc", "AGE,1\n");
    dir.WriteEnciphered("RuleDefs.csv.enc", "Kept,True,,,,,\nBad,DataItemInList,Procedure,1,1,,Gone\n");
    try {
        data.Load(dir.Path(), kTestKey);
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
            EXPECT_TRUE(data.Load(dir.Path(), kTestKey)) << damaged;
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
