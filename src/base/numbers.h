#pragma once
// Numbers carried as text, and the 32-bit arithmetic done on them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

// Decimal prefix rule: leading white space, one optional sign, digits up to the first other
// character; 0 without digits. Saturates at the signed 32-bit limits.
int32_t PrefixInt(std::string_view text);

// Whole-field decimal integer within the signed 32-bit range (optional sign, digits only).
std::optional<int32_t> StrictInt(std::string_view text);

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
