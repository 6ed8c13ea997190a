#pragma once
// What a host observes of the plug-in, as text, so that the Linux and the Windows builds can be
// compared byte for byte.

#include <string>
#include <vector>

#include "support/pluginlibrary.h"

namespace hostcheck {

using quorvane::testing::PluginExports;

// Texts and versions of the exports, CS_Prepare on `dataFolder` with and without its trailing
// separator, the schema, then the response of every request. Faults that no comparison would show
// (the interface class disagreeing with the plain exports, concurrent grouping or grouping on a small
// stack disagreeing with sequential) are added to `problems`.
std::string Transcript(const PluginExports& plugin, const std::string& dataFolder,
                       const std::vector<std::string>& requests, std::vector<std::string>& problems);

}  // namespace hostcheck
