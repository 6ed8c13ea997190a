#pragma once
// The key the data files are enciphered with: a deployment setting, never logged or shown.

#include <string>

namespace quorvane {

// The build's configured key, overridden by a line `DataFileKey=...` in `quorvane.ini` beside the library.
std::string DataFileKey();

}  // namespace quorvane
