#pragma once
// `quorvane check`: what a reference data folder holds, and whether each mode prepares on it.

#include <string>

namespace quorvane::host {

// Exit status 0 when every file loaded and every mode prepares, else the data status.
int RunCheck(const std::string& dataFolder);

}  // namespace quorvane::host
