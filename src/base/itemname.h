#pragma once
// A name as a store of values by name takes it (see namedvalues.h): its text, its hash, and the fixed
// slot the store keeps its value in, when it has one.
//
//   const ItemName name{text, NameHash(text)};   // a name without a slot
//
// A value: it points at its text, which must outlive it, and owns nothing.

#include <cstdint>
#include <string_view>

namespace quorvane {

inline constexpr uint16_t kNoSlot = 0xFFFF;

// `hash` is NameHash(text) for a name without a slot; a named constant's is left 0 and is not read.
struct ItemName {
    std::string_view text;
    uint32_t hash = 0;
    uint16_t slot = kNoSlot;
};

}  // namespace quorvane
