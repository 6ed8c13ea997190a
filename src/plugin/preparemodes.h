#pragma once
// Preparation of every registered mode against freshly loaded reference data.

#include "plugin/moderegistry.h"
#include "refdata/referencedata.h"

namespace quorvane {

// Prepares each mode in registry order; a failure does not stop the rest. True when all succeeded.
bool PrepareModes(const ModeRegistry& registry, const ReferenceData& data);

}  // namespace quorvane
