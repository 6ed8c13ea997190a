#pragma once
// Writing CSV cells: quoted only when they hold the delimiter, a quote or a line break.

#include <string>
#include <string_view>

namespace quorvane::host {

inline void AppendCsvCell(std::string& out, std::string_view text, char delimiter) {
    bool quote = false;
    for (const char c : text)
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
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
