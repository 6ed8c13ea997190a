#include "plugin/preparemodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakemode.h"

namespace quorvane {
namespace {

using testing::FakeMode;

TEST(PrepareModes, EveryModeIsPreparedEvenAfterAFailure) {
    FakeMode acc("ACC"), apc("APC"), em("EM");
    ModeRegistry registry;
    for (FakeMode* mode : {&em, &apc, &acc}) registry.Register(*mode);
    const ReferenceData data;

    using Codes = std::vector<std::string>;
    EXPECT_EQ(PrepareModes(registry, data), Codes{});
    for (bool accOk : {false, true}) {
        acc.prepareResult = accOk;
        apc.prepareResult = false;  // the middle one in registry order
        EXPECT_EQ(PrepareModes(registry, data), accOk ? Codes{"APC"} : Codes({"ACC", "APC"}));
    }
    EXPECT_EQ(acc.prepareCalls, 3);
    EXPECT_EQ(apc.prepareCalls, 3);
    EXPECT_EQ(em.prepareCalls, 3);
}

}  // namespace
}  // namespace quorvane
