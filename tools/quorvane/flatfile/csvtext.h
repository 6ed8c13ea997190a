#pragma once
// Writing CSV cells: quoted only when they hold the delimiter, a quote or a line break.

#include <cstring>
#include <string>
#include <string_view>

#include "quorvane/flatfile/textroom.h"

namespace quorvane::host {

// The most bytes a cell of `bytes` bytes takes: every byte a quote, doubled, inside quotes.
constexpr size_t CsvCellRoom(size_t bytes) { return 2 * bytes + 2; }

// Writes the cell at `to`, which has CsvCellRoom(text.size()) bytes; returns the end.
inline char* WriteCsvCell(char* to, std::string_view text, char delimiter) {
    bool quote = false;
    for (const char c : text) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        if (!text.empty()) std::memcpy(to, text.data(), text.size());
        return to + text.size();
    }
    *to++ = '"';
    for (const char c : text) {
        if (c == '"') *to++ = '"';
        *to++ = c;
    }
    *to++ = '"';
    return to;
}

inline void AppendCsvCell(std::string& out, std::string_view text, char delimiter) {
    CutAt(out, WriteCsvCell(MakeRoom(out, CsvCellRoom(text.size())), text, delimiter));
}

// One header or row: the cells joined by the delimiter, then a line feed.
template <class Cells>
void AppendCsvRow(std::string& out, const Cells& cells, char delimiter) {
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) out += delimiter;
        first = false;
        AppendCsvCell(out, cell, delimiter);
    }
    out += '\n';
}

}  // namespace quorvane::host
