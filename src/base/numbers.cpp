#include "base/numbers.h"

#include <boost/lexical_cast.hpp>

namespace quorvane {

int32_t PrefixInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

std::optional<int32_t> StrictInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    if (!boost::conversion::try_lexical_convert(text.data(), text.size(), value)) return std::nullopt;
    return value;
}

}  // namespace quorvane
