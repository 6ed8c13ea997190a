// The critical care modes reached through the processor: data files loaded, a request in, the
// response text out.
#include <gtest/gtest.h>

#include <string>

#include "plugin/processor.h"
#include "refdata/datafiles.h"

namespace quorvane {
namespace {

class CriticalCareRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::DataDirectory;
        dir_->WriteEnciphered("ValidationLists.csv.enc",
                              "ACC_CCUF,01\nACCDays,0\nACCDays,1\nACCDays,2\nPCC_CCUF,01\nCCAC,52\nCCAC,02\n"
                              "DISMETH,1\nDISMETH,4\nICD,A01\nOPCS,X01\nNCC_CCUF,01\nAge_days,10\nGestLen,40\n"
                              "PerWtBand,0001_2000\nPerWtBand,2001_9999\n");
        dir_->WriteEnciphered("Lists.csv.enc", "Approach,Y1,\nSite,Z1,\nPCCHier,52,5\nNCCHier,02,5\nDays,1,\n");
        dir_->WriteEnciphered("RuleDefs.csv.enc", "Always,True,,,,,\nLevel3,DataItemInList,ACCDays,10,10,,Days\n");
        dir_->WriteEnciphered("TriggerAndRulesToHrg.csv.enc",
                              "h,h,h,h,h,h,h,h\n"
                              "ACC1,ACC_CCUF,01,Level3,XC01Z,,Always,\n"
                              "ACC1,ACC_CCUF,01,Always,XC07Z,,Always,\n"
                              "PCC1,CCAC,52,Always,XB06Z,,Always,\n"
                              "PCC2,HRG6,XB06,Always,XB06A,,Always,\n"
                              "NCC1,CCAC,02,Always,XA03Z,,Always,\n");
        dir_->WriteEnciphered("Combination.csv.enc", "h,h,h\n");
        dir_->WriteEnciphered("Code.csv.enc", "");
        processor_ = new Processor;
        processor_->Prepare(dir_->Path().c_str());
    }
    static void TearDownTestSuite() {
        delete processor_;
        delete dir_;
    }

    static std::string Process(const std::string& request) {
        std::string buffer(1 << 14, 'x');
        processor_->Process(0, request.c_str(), buffer.data(), buffer.size());
        return buffer.c_str();
    }

    static testing::DataDirectory* dir_;
    static Processor* processor_;
};

testing::DataDirectory* CriticalCareRequestTest::dir_ = nullptr;
Processor* CriticalCareRequestTest::processor_ = nullptr;

TEST_F(CriticalCareRequestTest, ACCWritesHRGDaysAndFlag) {
    EXPECT_EQ(Process(R"({"Group":"ACC","Spell":{"Episodes":[)"
                      R"({"Id":"a","ACC_CCUF":"01","CCL3D":"1",)"
                      R"("CC_Start_Date":"20240301","CC_Discharge_Date":"20240302"},)"
                      R"({"Id":"b","ACC_CCUF":"01","CCL2D":"2",)"
                      R"("CC_Start_Date":"20240301","CC_Discharge_Date":"2024030"}]},)"
                      R"("ExtraEpisodeItems":["ACCDays"]})"),
              R"({"Success":true,"Episodes":[)"
              R"({"Id":"a","Success":true,"HRG":"XC01Z","Calc_CC_Days":"2",)"
              R"("ACCDays":["","","","","","","","","","1"]},)"
              R"({"Id":"b","Success":true,"HRG":"XC07Z","Calc_CC_Days":"1","Flag":"F",)"
              R"("ACCDays":["","","","","","","","","2",""]}]})");
}

TEST_F(CriticalCareRequestTest, PCCFailsTheSpellForAnInvalidDay) {
    EXPECT_EQ(Process(R"({"Group":"PCC","Spell":{"Episodes":[)"
                      R"({"Id":"a","CCDate":"20240301","DISDATE":"20240302","DISMETH":"4","PCC_CCUF":"01",)"
                      R"("CCAC":["52"]},)"
                      R"({"Id":"b","CCDate":"2024030","DISDATE":"20240302","DISMETH":"1","PCC_CCUF":"01"}]},)"
                      R"("ExtraEpisodeItems":["DISMETH","CCAC"]})"),
              R"({"Success":false,"Episodes":[)"
              R"({"Id":"a","Success":true,"HRG":"XB06A","DISMETH":"9","CCAC":["52"]},)"
              R"({"Id":"b","Success":false,"Errors":[{"Field":"CCDate","Message":"is invalid","Value":"2024030",)"
              R"("Index":""}],"HRG":"UZ01Z","DISMETH":"1","CCAC":["99"]}]})");
}

TEST_F(CriticalCareRequestTest, NCCKeepsTheSpellSuccessfulDespiteAnInvalidDay) {
    EXPECT_EQ(Process(R"({"Group":"NCC","Spell":{"Episodes":[)"
                      R"({"Id":"a","CCDate":"20240301","DISDATE":"20240302","NCC_CCUF":"01","Age_days":"10",)"
                      R"("DISMETH":"1","GestLen":"40","PerWt":"3.1","CCAC":["02"]},)"
                      R"({"Id":"b","CCDate":"20240301","DISDATE":"20240302","NCC_CCUF":"01","Age_days":"10",)"
                      R"("DISMETH":"1","GestLen":"40","PerWt":"12","CCAC":["02"]}]},)"
                      R"("ExtraEpisodeItems":["PerWtBand","GroupingMethodFlag"]})"),
              R"({"Success":true,"Episodes":[)"
              R"({"Id":"a","Success":true,"HRG":"XA03Z","PerWtBand":"2001_9999"},)"
              R"({"Id":"b","Success":false,)"
              R"("Errors":[{"Field":"PerWt","Message":"is invalid","Value":"12","Index":""}],)"
              R"("HRG":"UZ01Z","PerWtBand":"12","GroupingMethodFlag":"U"}]})");
}

}  // namespace
}  // namespace quorvane
