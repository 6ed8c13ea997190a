#include "base/numbers.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// What every reader of numbers builds on: where the digits end, whether there were any, whether they fit.
TEST(ParseInt, ReportsTheDigitsTheirRangeAndWhereTheyEnd) {
    const struct {
        const char* text;
        int32_t value;
        bool digits;
        bool inRange;
        std::size_t end;
    } cases[] = {
        {"42", 42, true, true, 2},
        {" \t+7 days", 7, true, true, 4},
        {"-0", 0, true, true, 2},
        {"0042x", 42, true, true, 4},
        {"2147483647", INT32_MAX, true, true, 10},
        {"-2147483648", INT32_MIN, true, true, 11},
        {"2147483648", INT32_MAX, true, false, 10},
        {"-2147483649", INT32_MIN, true, false, 11},
        {"99999999999999999999!", INT32_MAX, true, false, 20},
        {"", 0, false, false, 0},
        {"   ", 0, false, false, 0},
        {"+", 0, false, false, 0},
        {"-x", 0, false, false, 0},
        {"+-3", 0, false, false, 0},
        {"- 5", 0, false, false, 0},
        {"\x01"
         "5",
         0, false, false, 0},
    };
    for (const auto& c : cases) {
        const ParsedInt parsed = ParseInt(c.text);
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(parsed.digits, c.digits) << '"' << c.text << '"';
        EXPECT_EQ(parsed.inRange, c.inRange) << '"' << c.text << '"';
        if (c.digits) {
            EXPECT_EQ(parsed.end, c.end) << '"' << c.text << '"';
        }
    }
}

TEST(PrefixInt, ReadsSignAndDigitsAfterWhiteSpace) {
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42},
        {"  \t\n\v\f\r-17x", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"12 34", 12},
        {"0007", 7},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"+-3", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PrefixInt(text), expected) << '"' << text << '"';
}

TEST(StrictInt, AcceptsOnlyAWholeFieldNumberInRange) {
    EXPECT_EQ(StrictInt("-12"), -12);
    EXPECT_EQ(StrictInt("+4"), 4);
    EXPECT_EQ(StrictInt("2147483647"), 2147483647);
    for (const char* bad : {"", " 4", "\t4", "4 ", "4a", "2147483648", "-2147483649", "--1", "+", "-", "0x10"})
        EXPECT_FALSE(StrictInt(bad).has_value()) << '"' << bad << '"';
}

TEST(WrapArithmetic, WrapsAroundWithoutOverflowTraps) {
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapSub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(WrapDiv(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(WrapDiv(-7, 2), -3);
}

}  // namespace
}  // namespace quorvane
