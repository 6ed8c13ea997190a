#pragma once
// Small helpers the grouping stages share: the trigger items and the error-HRG test.

#include <charconv>
#include <cstddef>
#include <string_view>

#include "model/records.h"

namespace quorvane {

// Names the array element that rules relative to the trigger read ("GateTriggerField", "GateTriggerPos").
inline void SetTrigger(ItemRecord& record, std::string_view arrayName, std::size_t position) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
    record.Item("GateTriggerPos").assign(digits, end);
    record.Item("GateTriggerField").assign(arrayName);
}

// Outputs of the reference tables that begin with "U" are error HRGs.
inline bool BeginsWithU(std::string_view text) { return !text.empty() && text.front() == 'U'; }

}  // namespace quorvane
