#pragma once
// Upper-casing of codes as the classic locale does it: only a to z change, whatever the locale of the
// process.
//
//   ToUpperInPlace(code);                        // "a01" becomes "A01"
//   ToUpperEach(episode.Array(item::Procedure));
//
// The texts change in place, keeping their length, so pointers into them stay valid. Safe from any
// thread on texts no other thread uses.

#include <string>

namespace quorvane {

inline void ToUpperInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Each text of a list of them.
template <class Texts>
void ToUpperEach(Texts& texts) {
    for (std::string& text : texts) ToUpperInPlace(text);
}

}  // namespace quorvane
