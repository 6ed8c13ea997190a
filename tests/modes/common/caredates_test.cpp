#include "modes/common/caredates.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(CareDates, AcceptsOnlyEightCharacterValidCalendarDates) {
    const std::pair<const char*, bool> cases[] = {
        {"20240229", true},
        {"20230229", false},
        {"20000229", true},
        {"19000229", false},
        {"20240431", false},
        {"20240131", true},
        {"20241301", false},
        {"20240100", false},
        {"15830101", true},
        {"15821231", false},
        {"49991231", true},
        {"50000101", false},
        {"2024022", false},
        {"202402290", false},
        {"", false},
        {" 2024011", false},
        {"2024 1 1", true},
        {"+2020101", false},
        {"2024-1-1", false},
        {"20240a01", false},
        {"2024011x", true},
        {"abcdefgh", false},
        {"20240230", false},
        {"2024+2+1", true},
        // Bytes next to the digits, and high bytes, in a date that is otherwise eight digits.
        {"2024/101", false},
        {"2024:101", false},
        {"2024\xB0"
         "101",
         false},
        {"\xFF"
         "0240101",
         false},
        {"2024011:", true},
        {"2024010:", false},
        {"2024011\xBA", true},
        {"/0240101", false},
        {"99991231", false},
        {"00000000", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidCareDate(text), valid) << '"' << text << '"';
}

TEST(CareDates, DayDifferenceFollowsLengthDigitAndCalendarRules) {
    struct Case {
        const char* start;
        const char* end;
        int32_t difference;
    };
    const Case cases[] = {
        {"20240301", "20240301", 0},
        {"20240228", "20240301", 2},
        {"20230228", "20230301", 1},
        {"20240302", "20240301", -1},
        {"19991231", "20000101", 1},
        {"20000101", "20010101", 366},
        {"15830101", "49991231", 1248033},
        // A text of another length, or a part without digits, gives 0 before the calendar is looked at.
        {"2024030", "20240310", 0},
        {"20240301", "202403100", 0},
        {"2024xx01", "20240310", 0},
        {"", "", 0},
        // Pieces that convert but make no valid date give -1.
        {"20230229", "20230301", -1},
        {"20240301", "20241301", -1},
        {"-0010101", "20240101", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CareDayDifference(c.start, c.end), c.difference) << c.start << " -> " << c.end;
}

}  // namespace
}  // namespace quorvane
