#pragma once
// Writing a text of many short pieces (a request, a row of cells) through a plain pointer: room is
// made at the end of the string for all of them at once, and the string is then cut to what was
// written. A pointer in a register, unlike a string or a cursor object, is not reloaded after every
// byte stored, which may alias anything.

#include <string>

namespace quorvane::host {

// The first of `bytes` more bytes at the end of `text`, which the writer must not go past.
inline char* MakeRoom(std::string& text, size_t bytes) {
    const size_t size = text.size();
    text.resize(size + bytes);
    return text.data() + size;
}

// Cuts `text` at `end`, the end of what was written in its room.
inline void CutAt(std::string& text, const char* end) { text.resize(static_cast<size_t>(end - text.data())); }

}  // namespace quorvane::host
