#include "base/numbers.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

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
    for (const char* bad : {"", " 4", "4 ", "4a", "2147483648", "--1", "0x10"})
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
