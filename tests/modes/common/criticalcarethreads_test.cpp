// One prepared mode shared by many threads gives every thread the result of a lone call.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "modes/ncc/nccprocessor.h"
#include "modes/pcc/pccprocessor.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ItemOr;
using testing::ReferenceBuilder;

ReferenceBuilder MakeData() {
    ReferenceBuilder data;
    data.Allow("CCAC", {"52", "02"});
    for (const char* list : {"PCC_CCUF", "NCC_CCUF", "DISMETH", "Age_days", "GestLen"}) data.Allow(list, {"1", "40"});
    data.Allow("PerWtBand", {"2001_9999"});
    data.Allow("ICD", {});
    data.Allow("OPCS", {});
    data.List("PCCHier", {{"52", 2}, {"57", 1}});
    data.List("NCCHier", {{"02", 2}, {"99", 1}});
    data.Trigger("PCC1", "CCAC", "52", "XB06Z");
    data.Trigger("PCC1", "CCAC", "57", "XB05Z");
    data.Trigger("PCC2", "HRG6", "XB06", "XB06Z");
    data.Trigger("NCC1", "CCAC", "02", "XA03Z");
    return data;
}

// The HRGs of a long spell whose later days depend on the earlier ones.
template <typename Mode>
std::vector<std::string> GroupLongSpell(const Mode& mode) {
    Spell spell;
    for (int i = 0; i < 120; ++i)
        spell.episodes.push_back(testing::MakeEpisode({{"CCDate", "20240301"},
                                                       {"DISDATE", "20240301"},
                                                       {"PCC_CCUF", "1"},
                                                       {"NCC_CCUF", "1"},
                                                       {"DISMETH", "1"},
                                                       {"Age_days", "40"},
                                                       {"GestLen", "40"},
                                                       {"PerWt", "3"}},
                                                      {{"CCAC", {i % 2 == 0 || i > 10 ? "52" : "02"}}}));
    mode.GroupSpell(spell);
    std::vector<std::string> hrgs;
    for (const Episode& episode : spell.episodes) hrgs.push_back(ItemOr(episode, "HRG"));
    return hrgs;
}

template <typename Mode>
void ExpectSameResultOnEveryThread() {
    const ReferenceBuilder data = MakeData();
    Mode mode;
    ASSERT_TRUE(mode.Prepare(data));
    const std::vector<std::string> expected = GroupLongSpell(mode);
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&mode, &result] {
            for (int round = 0; round < 20; ++round) result = GroupLongSpell(mode);
        });
    for (std::thread& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(CriticalCareThreads, PCCSharedAcrossThreads) { ExpectSameResultOnEveryThread<PCCProcessor>(); }

TEST(CriticalCareThreads, NCCSharedAcrossThreads) { ExpectSameResultOnEveryThread<NCCProcessor>(); }

}  // namespace
}  // namespace quorvane
