#include "refdata/texttable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "refdata/textlookup.h"

namespace quorvane {
namespace {

// The hash reads the bytes of a key in words; a view must find its key whatever lies after it.
TEST(TextMap, FindsKeysOfEveryLengthThroughViewsIntoLongerText) {
    TextMap<std::size_t> map;
    std::vector<std::string> keys;
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string key;
        for (std::size_t i = 0; i < n; ++i) key += static_cast<char>(i % 3 == 2 ? '\0' : 'A' + (i * 7 + n) % 26);
        if (n == 5) key[2] = static_cast<char>(0xE9);
        keys.push_back(key);
        map[key] = n;
    }
    ASSERT_EQ(map.size(), keys.size());
    for (const std::string& key : keys) {
        for (const char* after : {"", "x", "12345678", "\xff\xff\xff\xff\xff\xff\xff\xff"}) {
            const std::string text = key + after;
            const std::size_t* found = FindValue(map, std::string_view(text).substr(0, key.size()));
            ASSERT_NE(found, nullptr) << key.size() << " followed by " << std::strlen(after);
            EXPECT_EQ(*found, key.size());
        }
        // A changed last, middle or first byte is another key.
        for (std::size_t at : {key.size() - 1, key.size() / 2, std::size_t{0}}) {
            if (key.empty()) break;
            std::string other = key;
            other[at] = static_cast<char>(other[at] ^ 0x20);
            EXPECT_EQ(FindValue(map, other), nullptr) << key.size() << " changed at " << at;
        }
    }
}

// Code shapes of the reference data: a hash whose low bits clustered would crowd the neighbourhoods and
// make the table grow far beyond its load factor.
TEST(TextMap, ShortCodesKeepTheTableAtItsNormalSize) {
    const auto diagnosis = [](std::size_t i) {
        return std::string(1, static_cast<char>('A' + i / 900 % 26)) + std::to_string(100 + i % 900);
    };
    const auto hrg = [](std::size_t i) {
        return std::string{static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                           static_cast<char>('0' + i / 676 % 10), static_cast<char>('0' + i / 6760 % 10),
                           static_cast<char>('A' + i / 67600 % 26)};
    };
    const auto procedure = [](std::size_t i) { return "W" + std::to_string(i) + "+Z94" + std::to_string(i % 10); };
    const struct {
        const char* shape;
        std::function<std::string(std::size_t)> code;
        std::size_t count;
    } cases[] = {{"diagnosis", diagnosis, 23400}, {"HRG", hrg, 70000}, {"procedure pair", procedure, 5000}};
    for (const auto& c : cases) {
        TextSet set;
        for (std::size_t i = 0; i < c.count; ++i) set.insert(c.code(i));
        ASSERT_EQ(set.size(), c.count) << c.shape;
        std::size_t needed = 1;
        while (static_cast<float>(needed) * set.max_load_factor() < static_cast<float>(c.count)) needed *= 2;
        EXPECT_EQ(set.bucket_count(), needed) << c.shape;
        EXPECT_EQ(set.overflow_size(), 0u) << c.shape;
    }
}

}  // namespace
}  // namespace quorvane
