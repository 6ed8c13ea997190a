#pragma once
// Open-addressing tables keyed by text, for the lookups made with request values on every request.
// Keys are mostly short codes: one or two loads and a multiply hash them, and a string_view finds
// an entry without building a std::string.

#include <tsl/hopscotch_map.h>
#include <tsl/hopscotch_set.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "model/shortbytes.h"

namespace quorvane {

// Not the records' NameHash: measured both ways, either hash used for both kinds of table cost 3 to 10%
// more instructions a request.
struct TextHash {
    using is_transparent = void;

    std::size_t operator()(std::string_view text) const noexcept {
        const char* p = text.data();
        std::size_t n = text.size();
        uint64_t h = kSeed ^ n;
        for (; n > 8; p += 8, n -= 8) h = Round(h, Load<uint64_t>(p));
        // The last 1 to 8 bytes; the length in the seed keeps the overlapping reads apart.
        uint64_t tail = 0;
        if (n >= 4) {
            tail = (uint64_t{Load<uint32_t>(p)} << 32) | Load<uint32_t>(p + n - 4);
        } else if (n > 0) {
            tail = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                   (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
        }
        h = Round(h, tail);
        // The tables take the low bits.
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

private:
    static constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;

    template <class Word>
    static Word Load(const char* p) noexcept {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static uint64_t Round(uint64_t h, uint64_t word) noexcept {
        h = (h ^ word) * 0x9FB21C651E98DF25ull;
        return h ^ (h >> 29);
    }
};

struct TextEqual {
    using is_transparent = void;

    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
    }
};

// Many code lists hold one or a few codes, and every table carries a neighbourhood's worth of spare slots:
// a small neighbourhood keeps thousands of tiny lists cheap. The stored hash fills what would be padding
// and spares most key comparisons.
inline constexpr unsigned kTextNeighbourhood = 14;

// Inserting may move entries: take references into one only once it is filled.
template <class Value>
using TextMap = tsl::hopscotch_map<std::string, Value, TextHash, TextEqual,
                                   std::allocator<std::pair<std::string, Value>>, kTextNeighbourhood, true>;
using TextSet =
    tsl::hopscotch_set<std::string, TextHash, TextEqual, std::allocator<std::string>, kTextNeighbourhood, true>;

}  // namespace quorvane
