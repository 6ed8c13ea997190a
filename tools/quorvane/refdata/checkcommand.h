#pragma once
// `quorvane check`: what a reference data folder holds, and whether each mode prepares on it.

#include <string>

namespace quorvane::host {

struct CheckOptions {
    std::string dataFolder;  // empty: the bundled sample
    std::string keyFile;
    std::string library;  // empty: the default plug-in
};

// Exit status 0 when every file loaded and every mode prepares, else the data status.
int RunCheck(const CheckOptions& options);

}  // namespace quorvane::host
