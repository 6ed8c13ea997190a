#include "model/itemnames.h"

namespace quorvane {

SlotIndex::SlotIndex() {
    for (uint16_t slot = 0; slot < kKnownSlotEnd; ++slot) {
        const std::string_view name = kSlotNames[slot];
        const uint32_t hash = NameHash(name);
        uint32_t i = hash & kMask;
        while (entries_[i].slot != kNoSlot) i = (i + 1) & kMask;
        entries_[i] = Entry{hash, slot, static_cast<uint16_t>(name.size()), name.data()};
    }
}

namespace {

// Built at load, before any export can be called.
const SlotIndex& kIndexAtLoad = SlotIndex::Get();

}  // namespace

}  // namespace quorvane
