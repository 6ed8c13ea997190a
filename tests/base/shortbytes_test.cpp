#include "base/shortbytes.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

// Every length up to past the word-sized paths, with the texts differing at each position in turn.
TEST(SameBytes, FindsADifferenceAtAnyPositionOfAnyLength) {
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string a(size, 'a');
        for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<char>('A' + i % 26);
        std::string b = a;
        EXPECT_TRUE(SameBytes(a.data(), b.data(), size)) << "length " << size;
        for (std::size_t i = 0; i < size; ++i) {
            b[i] ^= 0x20;
            EXPECT_FALSE(SameBytes(a.data(), b.data(), size)) << "length " << size << ", position " << i;
            b[i] = a[i];
        }
    }
}

TEST(CopyBytes, CopiesExactlyTheBytesAskedFor) {
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string from(size, ' ');
        for (std::size_t i = 0; i < size; ++i) from[i] = static_cast<char>('A' + i % 26);
        std::string to(size + 2, '#');
        CopyBytes(&to[1], from.data(), size);
        EXPECT_EQ(to, '#' + from + '#') << "length " << size;
    }
}

}  // namespace
}  // namespace quorvane
