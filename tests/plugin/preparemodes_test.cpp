#include "plugin/preparemodes.h"

#include <gtest/gtest.h>

#include "fakemode.h"

namespace quorvane {
namespace {

using testing::FakeMode;

TEST(PrepareModes, EveryModeIsPreparedEvenAfterAFailure) {
    FakeMode acc("ACC"), apc("APC"), em("EM");
    ModeRegistry registry;
    for (FakeMode* mode : {&em, &apc, &acc}) registry.Register(*mode);
    const ReferenceData data;

    EXPECT_TRUE(PrepareModes(registry, data));
    for (bool accOk : {false, true}) {
        acc.prepareResult = accOk;
        apc.prepareResult = false;  // the middle one in registry order
        EXPECT_FALSE(PrepareModes(registry, data));
    }
    EXPECT_EQ(acc.prepareCalls, 3);
    EXPECT_EQ(apc.prepareCalls, 3);
    EXPECT_EQ(em.prepareCalls, 3);
}

}  // namespace
}  // namespace quorvane
