#pragma once
// Reads record items in test expectations without inserting them.

#include <optional>
#include <string>

#include "model/records.h"

namespace quorvane::testing {

using Text = std::optional<std::string>;  // none: the item is absent

inline Text ItemOf(const ItemRecord& record, const char* name) {
    const std::string* value = record.FindItem(name);
    return value == nullptr ? Text() : Text(*value);
}

// An absent array reads as the one element "(absent)", so that it differs from an empty one.
inline TextList ArrayOf(const ItemRecord& record, const char* name) {
    const TextList* values = record.FindArray(name);
    return values == nullptr ? TextList{"(absent)"} : *values;
}

}  // namespace quorvane::testing
