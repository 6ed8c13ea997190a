#pragma once
// Age band and admission type texts derived from the spell-level items.

#include "model/records.h"

namespace quorvane {

// Writes `AgeType` from `PSSAge`, and `AdmiType` and `AdmiTypeNE` from `PSSCLASSPAT` and `ADMIMETH`.
void DerivePatientSummary(ItemRecord& record);

}  // namespace quorvane
