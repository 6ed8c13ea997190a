#pragma once
// What a grouping costs at the least, the floor both the timings and the counts compare with: parsing
// the request the way the plug-in does, into a tree, and writing a response of the same length.

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::bench {

// The bytes written, with the terminator. `filler` holds at least `length` bytes; `buffer` takes the
// response, cut at its size.
size_t Floor(const std::string& request, size_t length, const std::string& filler, std::vector<char>& buffer);

}  // namespace quorvane::bench
