#pragma once
// The diagnosis list that later rules read as "DiagnosisCC".

#include "model/records.h"

namespace quorvane {

// Appends to `DiagnosisCC` every diagnosis except later ones of the primary's three-character category
// that have "9" in fourth place or repeat the primary.
void DeriveDiagnosisCC(ItemRecord& record);

}  // namespace quorvane
