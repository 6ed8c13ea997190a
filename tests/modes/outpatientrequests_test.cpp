// The outpatient, emergency and renal modes behind the request frame: what reaches the response.

#include <gtest/gtest.h>

#include <string>

#include "modes/em/emprocessor.h"
#include "modes/modetestdata.h"
#include "modes/nac/nacprocessor.h"
#include "modes/nrd/renalprocessor.h"
#include "plugin/request.h"

namespace quorvane {
namespace {

using namespace testdata;

std::string Respond(const ModeRegistry& registry, const std::string& request) {
    std::string buffer(1 << 14, '\0');
    ProcessRequest(registry, request.c_str(), buffer.data(), buffer.size());
    return buffer.c_str();
}

TEST(OutpatientRequests, ResponsesCarryTheOutputFieldsThatTheModesWrote) {
    ReferenceData data;
    AddApproachSite(data);
    AllowValues(data, "Age", {"30"});
    AllowValues(data, "Invest", {"05"});
    AllowValues(data, "Treat", {"12"});
    AllowValues(data, "RenalMod", {"HD", "TX"});
    AllowValues(data, "RenalSite", {"H"});
    AddRow(data, "EM", "Combination", "I 05+T 12", "VB07Z");
    data.triggers["EM"]["AEPatGroup"];
    AddRow(data, "Renal", "RenalMod", "HD", "LD01A");
    AddRow(data, "Renal", "RenalMod", "TX", "UZ99Z");
    EMProcessor em;
    RenalProcessor renal;
    NACProcessor nac;
    ASSERT_TRUE(em.Prepare(data));
    ASSERT_TRUE(renal.Prepare(data));
    ModeRegistry registry;
    registry.Register(em);
    registry.Register(renal);
    registry.Register(nac);

    struct Case {
        const char* request;
        const char* response;
    };
    const Case cases[] = {
        // The pairing's investigation and treatment are working items, never written.
        {R"({"Group":"EM","ExtraEpisodeItems":["PINV","Invest"],"Spell":{"Episodes":[)"
         R"({"Age":"30","Invest":["05"],"Treat":["12"]}]}})",
         R"({"Success":true,"Episodes":[{"Success":true,"HRG":"VB07Z","Invest":["05"]}]})"},
        {R"({"Group":"NRD","ExtraEpisodeItems":["RenalBBV"],"Spell":{"Episodes":[)"
         R"({"Age":"30","RenalMod":"HD","RenalSite":"H","HBV":"n"}]}})",
         R"({"Success":true,"Episodes":[{"Success":true,"HRG":"LD01A","RenalBBV":["","N",""]}]})"},
        // An error HRG without UZ14 leaves the HRG out of the response.
        {R"({"Group":"NRD","Spell":{"Episodes":[{"Age":"30","RenalMod":"TX","RenalSite":"H"}]}})",
         R"({"Success":true,"Episodes":[{"Success":true}]})"},
        {R"({"Group":"NAC","Spell":{"Episodes":[{"Id":"7"}]}})",
         R"({"Success":false,"Errors":[)"
         R"({"Field":"PLUGIN","Message":"NAC Processor has not been initalised","Value":"","Index":"","Section":"episode"},)"
         R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"","Index":"","Section":"episode"}],)"
         R"("Episodes":[{"Id":"7","Success":false}]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(Respond(registry, c.request), c.response) << c.request;
}

}  // namespace
}  // namespace quorvane
