#pragma once
// Steps shared by the modes whose episodes are single days of critical care.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/records.h"
#include "refdata/lists.h"

namespace quorvane {

// Checks "CCDate" and "DISDATE" (by lookup): "is blank" when absent or empty, "is invalid" when
// not a valid date text. True when both pass.
bool CheckCareDates(ItemRecord& episode);

// Position of the code with the greatest hierarchy value above `floor`; codes outside the list
// are ignored and the earlier code wins a tie. None when no code qualifies.
std::optional<size_t> FindDominantCode(const TextList& codes, const CodeList& hierarchy, int32_t floor);

// Points the trigger-relative rules at element `position` of the array `field`.
void SetTriggerPosition(ItemRecord& episode, std::string_view field, size_t position);

}  // namespace quorvane
