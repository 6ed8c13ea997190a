#include "model/catalogue.h"

namespace quorvane {

// The catalogue is the slot lists less the working items.
ItemKind KindOf(const ItemName& name) {
    if (name.slot < kCatalogueSingleSlotEnd) return ItemKind::Single;
    if (name.slot >= kSingleSlotEnd && name.slot < kKnownSlotEnd) return ItemKind::Array;
    return ItemKind::Unknown;
}

ItemKind KindOf(std::string_view name) { return KindOf(ResolveItemName(name)); }

}  // namespace quorvane
