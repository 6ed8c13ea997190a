#include "base/texttable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvane {
namespace {

// Keys of 0 to 40 bytes, packed and long, with NUL and high bytes where a careless packing would lose them.
std::vector<std::string> KeysOfEveryLength() {
    std::vector<std::string> keys;
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string key;
        for (std::size_t i = 0; i < n; ++i) key += static_cast<char>(i % 3 == 2 ? '\0' : 'A' + (i * 7 + n) % 26);
        if (n == 5) key[2] = static_cast<char>(0xFF);
        keys.push_back(key);
    }
    // Equal bytes, other lengths: the length is part of the key.
    keys.push_back(std::string(3, '\0'));
    keys.push_back(std::string(7, '\0'));
    return keys;
}

// A key is read from a view whatever lies after it, and a change to any of its bytes is another key.
TEST(TextMap, FindsKeysOfEveryLengthThroughViewsIntoLongerText) {
    const std::vector<std::string> keys = KeysOfEveryLength();
    TextMap<std::size_t> map;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(map.try_emplace(keys[i], i).second) << i;
    ASSERT_EQ(map.size(), keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string& key = keys[k];
        for (const char* after : {"", "x", "12345678", "\xff\xff\xff\xff\xff\xff\xff\xff"}) {
            const std::string text = key + after;
            const std::size_t* found = map.Find(std::string_view(text).substr(0, key.size()));
            ASSERT_NE(found, nullptr) << key.size() << " followed by " << std::strlen(after);
            EXPECT_EQ(*found, k);
        }
        for (std::size_t at = 0; at < key.size(); ++at) {
            std::string other = key;
            other[at] = static_cast<char>(other[at] ^ 0x20);
            EXPECT_EQ(map.Find(other), nullptr) << key.size() << " changed at " << at;
        }
    }
    // Every key comes back whole, packed or not, with its own value, once.
    std::vector<int> seen(keys.size());
    map.ForEach([&](std::string_view key, std::size_t value) {
        ASSERT_LT(value, keys.size());
        EXPECT_EQ(key, keys[value]) << value;
        ++seen[value];
    });
    EXPECT_EQ(seen, std::vector<int>(keys.size(), 1));
}

// Small values lie apart from the keys, larger ones beside them: erasing moves both alike.
template <class Value>
class TextMapOf : public ::testing::Test {
protected:
    static Value Of(int i) {
        if constexpr (std::is_same_v<Value, int>)
            return i;
        else
            return "value " + std::to_string(i);
    }
};
using ValueTypes = ::testing::Types<int, std::string>;
TYPED_TEST_SUITE(TextMapOf, ValueTypes);

TYPED_TEST(TextMapOf, InsertsOnlyAbsentKeysAndErasesWithoutLosingTheRest) {
    const auto of = [](int i) { return TestFixture::Of(i); };
    TextMap<TypeParam> map;
    EXPECT_EQ(map.Find("A1"), nullptr);
    EXPECT_EQ(map.erase("A1"), 0u);
    // Enough codes that many share a probe run, then every third one erased.
    std::vector<std::string> codes;
    for (int i = 0; i < 5000; ++i) codes.push_back("C" + std::to_string(i));
    codes.push_back("a code longer than seven bytes");
    for (std::size_t i = 0; i < codes.size(); ++i) map[codes[i]] = of(static_cast<int>(i));
    EXPECT_FALSE(map.try_emplace(codes[7], of(-1)).second);
    EXPECT_EQ(*map.Find(codes[7]), of(7));
    for (std::size_t i = 0; i < codes.size(); i += 3) EXPECT_EQ(map.erase(codes[i]), 1u) << codes[i];
    EXPECT_EQ(map.size(), codes.size() - (codes.size() + 2) / 3);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const TypeParam* found = map.Find(codes[i]);
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr) << codes[i];
        } else {
            ASSERT_NE(found, nullptr) << codes[i];
            EXPECT_EQ(*found, of(static_cast<int>(i)));
        }
    }
    // An erased key comes back empty, and a copy stands on its own.
    EXPECT_EQ(map[codes[0]], TypeParam());
    TextMap<TypeParam> copy = map;
    copy["C1"] = of(99);
    EXPECT_EQ(*map.Find("C1"), of(1));
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.Find("C1"), nullptr);
    map["C1"] = of(2);
    EXPECT_EQ(*map.Find("C1"), of(2));
}

TEST(TextSet, HoldsItsMembersOnly) {
    TextSet set{"1", "2", "", "REPLACED"};
    EXPECT_FALSE(set.insert("2"));
    EXPECT_EQ(set.size(), 4u);
    for (const char* member : {"1", "2", "", "REPLACED"}) EXPECT_TRUE(set.Contains(member)) << member;
    for (const char* other : {"3", "12", " ", "REPLACE", "REPLACEDX"}) EXPECT_FALSE(set.Contains(other)) << other;
    EXPECT_EQ(set.erase("REPLACED"), 1u);
    EXPECT_FALSE(set.Contains("REPLACED"));
}

}  // namespace
}  // namespace quorvane
