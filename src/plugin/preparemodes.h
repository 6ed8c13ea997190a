#pragma once
// Preparation of every registered mode against freshly loaded reference data.

#include <string>
#include <vector>

#include "plugin/moderegistry.h"
#include "refdata/referencedata.h"

namespace quorvane {

// Prepares each mode in registry order; a failure does not stop the rest. The codes of the modes
// that did not prepare, in registry order: empty when all did.
std::vector<std::string> PrepareModes(const ModeRegistry& registry, const ReferenceData& data);

}  // namespace quorvane
