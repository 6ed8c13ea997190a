#include "modes/common/caredates.h"

#include "base/numbers.h"

namespace quorvane {
namespace {

// A date part converts only when a digit follows the optional blanks and sign.
std::optional<int32_t> DatePart(std::string_view part) {
    const ParsedInt parsed = ParseInt(part);
    if (!parsed.digits) return std::nullopt;
    return parsed.value;
}

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Julian day number up to a constant offset, which cancels in a difference.
int32_t DayNumber(const CalendarDate& date) {
    const int32_t a = (14 - date.month) / 12;
    const int32_t y = date.year + 4800 - a;
    const int32_t m = date.month + 12 * a - 3;
    return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400;
}

}  // namespace

std::optional<CalendarDate> SplitCareDate(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    const auto year = DatePart(text.substr(0, 4));
    const auto month = DatePart(text.substr(4, 2));
    const auto day = DatePart(text.substr(6, 2));
    if (!year || !month || !day) return std::nullopt;
    return CalendarDate{*year, *month, *day};
}

bool IsValidCalendarDate(const CalendarDate& date) {
    if (date.year < 1583 || date.year > 4999 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return false;
    if (date.day == 31 &&
        (date.month == 2 || date.month == 4 || date.month == 6 || date.month == 9 || date.month == 11))
        return false;
    if (date.month == 2 && date.day > (IsLeapYear(date.year) ? 29 : 28)) return false;
    return true;
}

bool IsValidCareDate(std::string_view text) {
    const auto date = SplitCareDate(text);
    return date && IsValidCalendarDate(*date);
}

int32_t CareDayDifference(std::string_view start, std::string_view end) {
    const auto from = SplitCareDate(start);
    const auto to = SplitCareDate(end);
    if (!from || !to) return 0;
    if (!IsValidCalendarDate(*from) || !IsValidCalendarDate(*to)) return -1;
    return DayNumber(*to) - DayNumber(*from);
}

}  // namespace quorvane
