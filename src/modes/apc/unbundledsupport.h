#pragma once
// What the unbundled HRG stages share.

#include <string>
#include <string_view>

#include "model/records.h"

namespace quorvane {

// The day count of an "HRG*days" entry: the item's text, or "1" when it is absent, empty or "0".
std::string_view DayCount(const ItemRecord& record, std::string_view dayItem);

// Appends "hrg*days" to `UnbundledHRG`.
void AppendWithDays(ItemRecord& record, std::string_view hrg, std::string_view days);

}  // namespace quorvane
