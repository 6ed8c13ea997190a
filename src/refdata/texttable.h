#pragma once
// Tables keyed by text, for the lookups made with request values on every request.
//
// Keys are mostly codes of a few bytes, and most lookups miss. A key of up to seven bytes is packed
// with its length into one word, and the words sit in an array of their own: a probe usually reads a
// single cache line, and a national classification's tables take a fraction of the room that
// string-keyed buckets would, so more of them stay in the caches. Longer keys go to a hopscotch table
// beside the words.

#include <tsl/hopscotch_map.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/shortbytes.h"

namespace quorvane {

// The hash of the keys too long to pack.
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
        return SameText(a, b);
    }
};

namespace packed_key {

inline constexpr std::size_t kMaxBytes = 7;
// No packed key has a length byte of 0xFF.
inline constexpr uint64_t kFree = ~uint64_t{0};

// The bytes of `text` in the low seven bytes of `word`, its length in the top one. False when it is
// longer. No load reads outside the text.
inline bool Pack(std::string_view text, uint64_t& word) {
    const std::size_t n = text.size();
    if (n > kMaxBytes) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    uint64_t bytes = 0;
    if (n >= 4) {
        // The two loads overlap; where they do, they hold the same bytes.
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        bytes = first | uint64_t{last} << (8 * (n - 4));
    } else if (n > 0) {
        bytes = p[0] | uint64_t{p[n / 2]} << (8 * (n / 2)) | uint64_t{p[n - 1]} << (8 * (n - 1));
    }
    word = bytes | uint64_t{n} << 56;
    return true;
}

// The text a word packs, into `text`, which has room for kMaxBytes; its length.
inline std::size_t Unpack(uint64_t word, char* text) {
    const std::size_t n = static_cast<std::size_t>(word >> 56);
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(word >> (8 * i));
    return n;
}

}  // namespace packed_key

// Values of a table that has none: every slot reads as the one empty value.
template <class Value>
struct NoValues {
    Value& operator[](std::size_t) const {
        static Value none;
        return none;
    }
    void assign(std::size_t, const Value&) {}
    void clear() {}
};

// Inserting may move values: take references into a table only once it is filled.
template <class Value>
class TextMap {
public:
    TextMap() = default;
    TextMap(std::initializer_list<std::pair<std::string_view, Value>> entries) {
        for (const auto& [key, value] : entries) try_emplace(key, value);
    }

    std::size_t size() const { return packedCount_ + long_.size(); }
    bool empty() const { return size() == 0; }

    void clear() {
        keys_.clear();
        values_.clear();
        packedCount_ = 0;
        shift_ = 64;
        long_.clear();
    }

    // Null when absent.
    const Value* Find(std::string_view key) const {
        uint64_t word = 0;  // set by Pack; zeroed for the compilers that cannot see it
        if (!packed_key::Pack(key, word)) {
            if (long_.empty()) return nullptr;
            auto it = long_.find(key);
            return it == long_.end() ? nullptr : &it->second;
        }
        const std::size_t slot = FindSlot(word);
        return slot == kNoSlot ? nullptr : &values_[slot];
    }

    // Calls f(key, value) for every entry, in no particular order; the key's view lasts for the call only.
    template <class F>
    void ForEach(F&& f) const {
        char text[packed_key::kMaxBytes];
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != packed_key::kFree) f(std::string_view(text, packed_key::Unpack(keys_[i], text)), values_[i]);
        for (const auto& entry : long_) f(std::string_view(entry.first), entry.second);
    }

    // Inserts only when the key is absent; the value is then built from `args`.
    template <class... Args>
    std::pair<Value*, bool> try_emplace(std::string_view key, Args&&... args) {
        uint64_t word = 0;
        if (!packed_key::Pack(key, word)) {
            auto [it, inserted] = long_.try_emplace(std::string(key), std::forward<Args>(args)...);
            return {&it.value(), inserted};
        }
        if (const std::size_t slot = FindSlot(word); slot != kNoSlot) return {&values_[slot], false};
        // At most half full keeps probe runs short.
        if (2 * (packedCount_ + 1) > keys_.size()) Grow();
        const std::size_t slot = FreeSlotFor(word);
        keys_[slot] = word;
        values_[slot] = Value(std::forward<Args>(args)...);
        ++packedCount_;
        return {&values_[slot], true};
    }

    // Access: an absent key is inserted with an empty value.
    Value& operator[](std::string_view key) { return *try_emplace(key).first; }

    std::size_t erase(std::string_view key) {
        uint64_t word = 0;
        if (!packed_key::Pack(key, word)) return long_.erase(key);
        std::size_t hole = FindSlot(word);
        if (hole == kNoSlot) return 0;
        // Backward-shift deletion: later keys of the run move up so that no lookup stops early.
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t i = (hole + 1) & mask; keys_[i] != packed_key::kFree; i = (i + 1) & mask) {
            const std::size_t home = Home(keys_[i]);
            // The key at i may fill the hole when its home is not in the cyclic range (hole, i].
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                keys_[hole] = keys_[i];
                values_[hole] = std::move(values_[i]);
                hole = i;
            }
        }
        keys_[hole] = packed_key::kFree;
        values_[hole] = Value();
        --packedCount_;
        return 1;
    }

private:
    static constexpr std::size_t kNoSlot = ~std::size_t{0};

    std::size_t Home(uint64_t word) const {
        // The tables take the top bits of the product, which every bit of the key reaches.
        return static_cast<std::size_t>(((word ^ (word >> 29)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    std::size_t FindSlot(uint64_t word) const {
        if (keys_.empty()) return kNoSlot;
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t i = Home(word);; i = (i + 1) & mask) {
            const uint64_t key = keys_[i];
            if (key == word) return i;
            if (key == packed_key::kFree) return kNoSlot;
        }
    }

    std::size_t FreeSlotFor(uint64_t word) const {
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = Home(word);
        while (keys_[i] != packed_key::kFree) i = (i + 1) & mask;
        return i;
    }

    void Grow() {
        const std::size_t capacity = keys_.empty() ? 2 : 2 * keys_.size();
        std::vector<uint64_t> oldKeys(capacity, packed_key::kFree);
        oldKeys.swap(keys_);
        Values oldValues;
        std::swap(oldValues, values_);
        values_.assign(capacity, Value());
        shift_ = oldKeys.empty() ? 63 : shift_ - 1;
        for (std::size_t i = 0; i < oldKeys.size(); ++i) {
            if (oldKeys[i] == packed_key::kFree) continue;
            const std::size_t slot = FreeSlotFor(oldKeys[i]);
            keys_[slot] = oldKeys[i];
            values_[slot] = std::move(oldValues[i]);
        }
    }

    using Values = std::conditional_t<std::is_empty_v<Value>, NoValues<Value>, std::vector<Value>>;

    std::vector<uint64_t> keys_;  // a power of two of them, or none
    Values values_;               // beside the keys, slot for slot
    std::size_t packedCount_ = 0;
    unsigned shift_ = 64;  // 64 - log2 of the slot count
    tsl::hopscotch_map<std::string, Value, TextHash, TextEqual> long_;
};

// A set of texts: a table whose values are nothing.
class TextSet {
public:
    TextSet() = default;
    TextSet(std::initializer_list<std::string_view> members) {
        for (std::string_view member : members) insert(member);
    }

    std::size_t size() const { return members_.size(); }
    bool Contains(std::string_view text) const { return members_.Find(text) != nullptr; }

    // True when `text` was not a member yet.
    bool insert(std::string_view text) { return members_.try_emplace(text).second; }
    template <class Iterator>
    void insert(Iterator first, Iterator last) {
        for (; first != last; ++first) insert(*first);
    }
    std::size_t erase(std::string_view text) { return members_.erase(text); }

private:
    struct Member {};
    TextMap<Member> members_;
};

}  // namespace quorvane
