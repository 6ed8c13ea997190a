#pragma once
// Steps shared by the modes whose episodes are single days of critical care.

#include "model/records.h"

namespace quorvane {

// Checks "CCDate" and "DISDATE" (by lookup): "is blank" when absent or empty, "is invalid" when
// not a valid date text. True when both pass.
bool CheckCareDates(ItemRecord& episode);

}  // namespace quorvane
