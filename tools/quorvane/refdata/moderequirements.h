#pragma once
// What each mode takes from the reference data when it prepares, so `check` can name what is missing.

#include <string>
#include <vector>

#include "refdata/referencedata.h"

namespace quorvane::host {

struct TriggerNeed {
    const char* table;
    const char* field;
    const char* value = nullptr;  // set when the mode keeps the groups of one trigger value
    bool onlyIfTableExists = false;
};

struct ModeRequirements {
    const char* mode;
    std::vector<const char*> lists;
    std::vector<TriggerNeed> triggers;
    // Not needed to prepare, but without them the values of the item they check go unchecked.
    std::vector<const char*> validationLists;
};

// The seven modes in registry order.
const std::vector<ModeRequirements>& AllModeRequirements();

// Plain-words descriptions of what `data` lacks for `mode`; empty when nothing.
std::vector<std::string> MissingForPrepare(const ModeRequirements& mode, const ReferenceData& data);
std::vector<std::string> MissingValidationLists(const ModeRequirements& mode, const ReferenceData& data);

}  // namespace quorvane::host
