#include "model/catalogue.h"

#include "model/itemnames.h"

namespace quorvane {

// The catalogue is the slot lists less the working items.
ItemKind KindOf(std::string_view name) {
    const uint16_t slot = ResolveItemName(name).slot;
    if (slot < kCatalogueSingleSlotEnd) return ItemKind::Single;
    if (slot >= kSingleSlotEnd && slot < kKnownSlotEnd) return ItemKind::Array;
    return ItemKind::Unknown;
}

}  // namespace quorvane
