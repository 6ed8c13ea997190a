#include "model/itemnames.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

using namespace std::string_literals;

// A name met as text reaches its slot only when it is byte for byte a slot's name; the slot's own
// text then stands for it, so that a record may keep it after the request's text is gone.
TEST(ItemNames, TextResolvesToItsSlotOnlyWhenItIsExactlyItsName) {
    for (uint16_t slot = 0; slot < kKnownSlotEnd; ++slot) {
        const std::string text(kSlotNames[slot]);
        const ItemName name = ResolveItemName(text);
        EXPECT_EQ(name.slot, slot) << text;
        EXPECT_EQ(name.text.data(), kSlotNames[slot].data()) << text;
        EXPECT_EQ(name.hash, NameHash(text)) << text;
    }
    for (const std::string& text : {"hrg"s, "HRG "s, "HRG\0"s, "HR"s, ""s, "ProcedureOldOld"s, "Episodes"s}) {
        const ItemName name = ResolveItemName(text);
        EXPECT_EQ(name.slot, kNoSlot) << text;
        EXPECT_EQ(name.text.data(), text.data()) << text;
        EXPECT_EQ(name.hash, NameHash(text)) << text;
    }
    EXPECT_EQ(item::GateTriggerPos.slot, ResolveItemName("GateTriggerPos").slot);
    EXPECT_EQ(item::BP.slot, ResolveItemName("BP").slot);
}

}  // namespace
}  // namespace quorvane
