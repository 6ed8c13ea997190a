#pragma once
// The plug-in of this build, loaded the way a host loads it, and the answers of its groupers.

#include <string>
#include <string_view>

#include "support/pluginlibrary.h"

namespace quorvane::testing {

// Loaded once and kept for the whole test run; throws std::runtime_error when it cannot be loaded.
const PluginExports& BuiltPlugin();

// The whole response or schema text of a grouper, grown until it fits.
std::string GroupWith(void* grouper, std::string_view request);
std::string SchemaWith(void* grouper);

}  // namespace quorvane::testing
