#pragma once
// Turns the candidate HRGs of the grouping routes into the record's `HRG` and `GroupingMethodFlag`.

#include "model/records.h"

namespace quorvane {

// Trauma, burns, procedure, global exception, diagnosis: the first non-empty candidate wins, unless the
// record has errors or a candidate is an error HRG. A record left without an HRG gets "UZ01Z" / "U".
void SelectHrg(ItemRecord& record);

}  // namespace quorvane
