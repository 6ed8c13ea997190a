#pragma once
// Whole numbers carried as text, read the one way the system reads them, and the 32-bit arithmetic
// done on them.
//
//   ParseInt(" -17 days")   // {value -17, digits, in range, end 4}
//   PrefixInt("12x")        // 12; 0 when no digit follows the blanks and the sign
//   StrictInt("+4")         // 4; none for " 4", "4a" or a number beyond 32 bits
//   WrapAdd(INT32_MAX, 1)   // INT32_MIN, as two's complement wraps
//
// Plain functions of their arguments: they keep nothing and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

// What a text begins with: blanks (space, \t to \r), one optional sign, then decimal digits up to the
// first other character.
struct ParsedInt {
    int32_t value = 0;     // saturated at the signed 32-bit limits; 0 without digits
    bool digits = false;   // a digit followed the blanks and the sign
    bool inRange = false;  // there were digits and their value fits in 32 bits
    std::size_t end = 0;   // where the digits end
};

namespace internal {
// ParseInt's way for the texts that are not a few digits alone.
ParsedInt ParseIntInFull(std::string_view text);
}  // namespace internal

inline ParsedInt ParseInt(std::string_view text) {
    // The usual field is a few digits and nothing else, and nine digits cannot leave the range: read
    // inline, that costs a fraction of the full path (or of std::from_chars, which is a call).
    const std::size_t n = text.size();
    if (n - 1 < 9) {
        std::size_t i = 0;
        uint32_t value = 0;
        for (; i < n; ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i] - '0');
            if (digit > 9) break;
            value = value * 10 + digit;
        }
        if (i == n) return ParsedInt{static_cast<int32_t>(value), true, true, n};
    }
    return internal::ParseIntInFull(text);
}

// The value ParseInt reads, whether or not there were digits.
inline int32_t PrefixInt(std::string_view text) { return ParseInt(text).value; }

// A whole field that is a number within the signed 32-bit range: a sign and digits, nothing else.
inline std::optional<int32_t> StrictInt(std::string_view text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-' && (text.front() < '0' || text.front() > '9')))
        return std::nullopt;
    const ParsedInt parsed = ParseInt(text);
    if (!parsed.inRange || parsed.end != text.size()) return std::nullopt;
    return parsed.value;
}

// Two's-complement wrap-around, without undefined behaviour.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Truncating division; INT32_MIN / -1 wraps to INT32_MIN, a zero divisor gives 0.
inline int32_t WrapDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return WrapSub(0, a);
    return a / b;
}

}  // namespace quorvane
