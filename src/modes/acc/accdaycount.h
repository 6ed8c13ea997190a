#pragma once
// Calendar days of an adult critical care period, and the flag raised when the recorded day
// counts cannot fit into it.

#include "model/records.h"

namespace quorvane {

// Writes "Calc_CC_Days" (-1 when the dates give no period) and sets "Flag" to "F" when the period
// is unusable or the level and support day counts exceed it or each other.
void CountCriticalCareDays(ItemRecord& episode);

}  // namespace quorvane
