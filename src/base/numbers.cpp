#include "base/numbers.h"

namespace quorvane::internal {

ParsedInt ParseIntInFull(std::string_view text) {
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char* p = first;
    while (p != last && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '+' || negative)) ++p;
    ParsedInt parsed;
    const char* const digits = p;
    // Past 2^32 the value no longer matters: it is out of range either way.
    uint64_t magnitude = 0;
    for (; p != last && *p >= '0' && *p <= '9'; ++p)
        if (magnitude <= UINT32_MAX) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    if (p == digits) return parsed;
    parsed.digits = true;
    parsed.end = static_cast<std::size_t>(p - first);
    const uint64_t limit = negative ? uint64_t{1} << 31 : INT32_MAX;
    parsed.inRange = magnitude <= limit;
    const int64_t value = static_cast<int64_t>(parsed.inRange ? magnitude : limit);
    parsed.value = static_cast<int32_t>(negative ? -value : value);
    return parsed;
}

}  // namespace quorvane::internal
