#pragma once
// `quorvane version` and `quorvane --version`: the host's version and the plug-in's.

#include <string>

namespace quorvane::host {

// Prints both; the plug-in's is read from `library` (empty: the default one) through its exports.
int RunVersion(const std::string& library);

}  // namespace quorvane::host
