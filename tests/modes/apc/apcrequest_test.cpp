#include <gtest/gtest.h>

#include <string>

#include "apcdata.h"
#include "modes/apc/apcprocessor.h"
#include "plugin/moderegistry.h"
#include "plugin/request.h"

namespace quorvane {
namespace {

using testing::APCData;

class APCRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apc_.Prepare(data_));
        registry_.Register(apc_);
    }

    std::string Call(const std::string& request) {
        std::string buffer(1 << 16, 'x');
        ProcessRequest(registry_, request.c_str(), buffer.data(), buffer.size());
        return buffer.c_str();
    }

    APCData data_;
    APCProcessor apc_;
    ModeRegistry registry_;
};

const std::string kEpisodeItems =
    R"("PROCODET":"XXX","Age":"40","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19",)"
    R"("DISMETH":"1","MAINSPEF":"100","TRETSPEF":"100","EpiDur":"3")";

std::string Episode(const char* id, const std::string& codes) {
    return std::string(R"({"Id":")") + id + R"(",)" + kEpisodeItems + "," + codes + "}";
}

// The spell-level outputs of a one-episode spell come from its episode.
TEST_F(APCRequestTest, OneEpisodeSpell) {
    EXPECT_EQ(Call(R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[)" +
                   Episode("1", R"("Diagnosis":["a01"],"Procedure":["C1","P50"])") + "]}}"),
              R"({"Success":true,"Id":"S1","HRG":"PP50P","GroupingMethodFlag":"P","DGVP":"P50","PDiag":"A01",)"
              R"("EpiCount":"1","EpiDur":"3","CRITICALCAREDAYS":"0","PBC":"PBC01A","UnbundledHRG":["SB01Z"],)"
              R"("SpellSSC":[],"BP":["BPC1"],"Episodes":[{"Id":"1","Success":true,"HRG":"PP50P",)"
              R"("GroupingMethodFlag":"P","DGVP":"P50","PBC":"PBC01A","EpiDur":"3","SpellReportFlag":"1",)"
              R"("UnbundledHRG":["SB01Z"],"SSC":[]}]})");
}

TEST_F(APCRequestTest, SpellOfTwoEpisodes) {
    EXPECT_EQ(Call(R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[)" + Episode("1", R"("Diagnosis":["A01"])") + "," +
                   Episode("2", R"("Diagnosis":["B01"],"Procedure":["P50"])") + "]}}"),
              R"({"Success":true,"Id":"S1","HRG":"PP50P","GroupingMethodFlag":"P","DGVP":"P50","PDiag":"B01",)"
              R"("EpiCount":"2","EpiDur":"6","CRITICALCAREDAYS":"0","PBC":"PBC02U1","UnbundledHRG":[],)"
              R"("SpellSSC":[],"Episodes":[{"Id":"1","Success":true,"HRG":"AA01A","GroupingMethodFlag":"D",)"
              R"("PBC":"PBC01A","EpiDur":"3","SpellReportFlag":"0"},{"Id":"2","Success":true,"HRG":"PP50P",)"
              R"("GroupingMethodFlag":"P","DGVP":"P50","PBC":"PBC02U1","EpiDur":"3","SpellReportFlag":"1"}]})");
}

TEST_F(APCRequestTest, SpellWithoutEpisodes) {
    EXPECT_EQ(Call(R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[]}})"),
              R"({"Success":false,"Errors":[{"Field":"","Message":"Spell exceeds 87 episodes","Value":"",)"
              R"("Index":"","Section":"episode"},{"Field":"SPELL","Message":"Zero episode spell","Value":"",)"
              R"("Index":"","Section":"episode"}],"Id":"S1","HRG":"UZ01Z","GroupingMethodFlag":"U","PDiag":"",)"
              R"("EpiCount":"0","PBC":"PBC02U1","Episodes":[]})");
}

}  // namespace
}  // namespace quorvane
