// The outpatient, emergency and renal modes behind the request frame: what reaches the response.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "modes/em/emprocessor.h"
#include "modes/nac/nacprocessor.h"
#include "modes/nrd/renalprocessor.h"
#include "plugin/request.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using namespace testing;

std::string Respond(const ModeRegistry& registry, const std::string& request) {
    std::string buffer(4096, '\0');
    ProcessRequest(registry, request.c_str(), buffer.data(), buffer.size());
    return buffer.c_str();
}

struct Exchange {
    const char* request;
    const char* response;
};

const Exchange kExchanges[] = {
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

class OutpatientRequests : public ::testing::Test {
protected:
    void SetUp() override {
        data_.Allow("Age", {"30"});
        data_.Allow("Invest", {"05"});
        data_.Allow("Treat", {"12"});
        data_.Allow("RenalMod", {"HD", "TX"});
        data_.Allow("RenalSite", {"H"});
        data_.Trigger("EM", "Combination", "I 05+T 12", "VB07Z");
        data_.triggers["EM"]["AEPatGroup"];
        data_.Trigger("Renal", "RenalMod", "HD", "LD01A");
        data_.Trigger("Renal", "RenalMod", "TX", "UZ99Z");
        ASSERT_TRUE(em_.Prepare(data_));
        ASSERT_TRUE(renal_.Prepare(data_));
        registry_.Register(em_);
        registry_.Register(renal_);
        registry_.Register(nac_);  // never prepared
    }

    ReferenceBuilder data_;
    EMProcessor em_;
    RenalProcessor renal_;
    NACProcessor nac_;
    ModeRegistry registry_;
};

TEST_F(OutpatientRequests, ResponsesCarryTheOutputFieldsThatTheModesWrote) {
    for (const Exchange& exchange : kExchanges)
        EXPECT_EQ(Respond(registry_, exchange.request), exchange.response) << exchange.request;
}

// Prepared modes are shared read-only: concurrent requests must not disturb one another.
TEST_F(OutpatientRequests, ConcurrentRequestsGetTheSameResponses) {
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                for (const Exchange& exchange : kExchanges)
                    if (Respond(registry_, exchange.request) != exchange.response) ++mismatches;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace quorvane
