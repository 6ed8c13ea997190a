#pragma once
// `quorvane schema`: the plug-in's schema, prepared on a data folder, compact or indented.

#include <string>

namespace quorvane::host {

int RunSchema(const std::string& dataFolder, const std::string& library, bool pretty);

}  // namespace quorvane::host
