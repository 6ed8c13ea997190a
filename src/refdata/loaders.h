#pragma once
// One loader per data file. Each empties its table, then reads the file at `path`; false when the
// file cannot be opened. The rule, trigger and combination loaders may throw a load_error text.

#include <string>
#include <string_view>

#include "refdata/referencedata.h"

namespace quorvane {

bool LoadValidationLists(ReferenceData& data, const std::string& path, std::string_view key);
bool LoadLists(ReferenceData& data, const std::string& path, std::string_view key);
bool LoadRuleDefs(ReferenceData& data, const std::string& path, std::string_view key);
bool LoadTriggers(ReferenceData& data, const std::string& path, std::string_view key);
bool LoadCombination(ReferenceData& data, const std::string& path, std::string_view key);
bool LoadCode(ReferenceData& data, const std::string& path, std::string_view key);

}  // namespace quorvane
