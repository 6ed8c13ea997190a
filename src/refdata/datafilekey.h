#pragma once
// The key the data files are enciphered with: a deployment setting, never logged or shown.

#include <optional>
#include <string>

namespace quorvane {

// The build's configured key, overridden by a line `DataFileKey=...` in `quorvane.ini` beside the library.
std::string DataFileKey();

// The key the build was configured with, whatever any ini file says.
std::string ConfiguredDataFileKey();

// Directory of the module this code is linked into, with its trailing separator; empty when unknown.
std::string ModuleDirectory();

// The value of the first `DataFileKey=` line of an ini file, without a trailing CR; none when the
// file cannot be read or has no such line.
std::optional<std::string> DataFileKeyFromIni(const std::string& path);

}  // namespace quorvane
