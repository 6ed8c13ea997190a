#pragma once
// The hash of a data item name, for the records' index and the names resolved ahead.
//
//   const uint32_t hash = NameHash("PROCODET");   // the same for the same bytes, in any process
//
// A plain function of its argument: it keeps nothing and may be called from any thread.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvane {

// Item names are short: hashed a word at a time, the last word overlapping the one before.
inline uint32_t NameHash(std::string_view name) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    size_t n = name.size();
    uint64_t h = n * kMultiplier;
    auto mix = [&h](uint64_t word) {
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    };
    if (n >= 8) {
        uint64_t word;
        for (; n > 8; p += 8, n -= 8) {
            std::memcpy(&word, p, 8);
            mix(word);
        }
        std::memcpy(&word, p + n - 8, 8);
        mix(word);
    } else if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        mix(static_cast<uint64_t>(first) << 32 | last);
    } else if (n > 0) {
        mix(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
            static_cast<uint32_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    h *= kMultiplier;
    return static_cast<uint32_t>(h >> 32);
}

}  // namespace quorvane
