#pragma once
// Critical care date texts (CCYYMMDD) and the day difference of two of them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

struct CalendarDate {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

// Splits an 8-character text into year, month and day; none when the length is not 8 or a part
// holds no leading number.
std::optional<CalendarDate> SplitCareDate(std::string_view text);

// Gregorian date within the years 1583 to 4999.
bool IsValidCalendarDate(const CalendarDate& date);

// Exactly 8 characters, every part a number, a valid calendar date.
bool IsValidCareDate(std::string_view text);

// Days from `start` to `end`: 0 when a text is not 8 characters or a part is no number,
// -1 when either calendar date is invalid.
int32_t CareDayDifference(std::string_view start, std::string_view end);

}  // namespace quorvane
