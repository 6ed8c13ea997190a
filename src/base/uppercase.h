#pragma once
// Upper-casing of codes as the classic locale does it: only a to z change.

#include <string>

namespace quorvane {

inline void ToUpperInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace quorvane
