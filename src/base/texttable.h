#pragma once
// Tables keyed by text, for the lookups made with request values on every request.
//
//   TextMap<int32_t> ranks;
//   ranks["P50"] = 5;                            // access inserts a zero value first
//   if (const int32_t* rank = ranks.Find(code)) ...
//   TextSet permitted{"1", "2"};
//   if (permitted.Contains(sex)) ...
//
// Keys are mostly codes of a few bytes, and most lookups miss. A key of up to seven bytes is packed
// with its length into one word, in an open-addressed array of slots (see internal/packedslots.h): a
// probe usually reads a single cache line, and a national classification's tables take a fraction of
// the room that string-keyed buckets would, so more of them stay in the caches. Longer keys go to a
// hopscotch table beside the slots.
//
// Pointers: inserting or erasing may move every value, so take pointers into a table only once it is
// filled; they then last as long as the table. Threads: tables are filled by one thread, at load; once
// filled, any number of threads may look them up at once.

#include <tsl/hopscotch_map.h>

#include <algorithm>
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

#include "base/internal/packedslots.h"
#include "base/shortbytes.h"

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

    bool operator()(std::string_view a, std::string_view b) const noexcept { return SameText(a, b); }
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
        slots_.clear();
        packedCount_ = 0;
        shift_ = 64;
        long_.clear();
    }

    // Null when absent.
    const Value* Find(std::string_view key) const {
        uint64_t word = 0;  // set by Pack; zeroed for the compilers that cannot see it
        if (!internal::packed_key::Pack(key, word)) {
            if (long_.empty()) return nullptr;
            auto it = long_.find(key);
            return it == long_.end() ? nullptr : &it->second;
        }
        const std::size_t slot = FindSlot(word);
        return slot == kNoSlot ? nullptr : &slots_.At(slot);
    }

    // Calls f(key, value) for every entry, in no particular order; the key's view lasts for the call only.
    template <class F>
    void ForEach(F&& f) const {
        char text[internal::packed_key::kMaxBytes];
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_.Key(i) != internal::packed_key::kFree)
                f(std::string_view(text, internal::packed_key::Unpack(slots_.Key(i), text)), slots_.At(i));
        for (const auto& entry : long_) f(std::string_view(entry.first), entry.second);
    }

    // Inserts only when the key is absent; the value is then built from `args`.
    template <class... Args>
    std::pair<Value*, bool> try_emplace(std::string_view key, Args&&... args) {
        uint64_t word = 0;
        if (!internal::packed_key::Pack(key, word)) {
            auto [it, inserted] = long_.try_emplace(std::string(key), std::forward<Args>(args)...);
            return {&it.value(), inserted};
        }
        if (const std::size_t slot = FindSlot(word); slot != kNoSlot) return {&slots_.At(slot), false};
        if (FullFor(packedCount_ + 1)) Grow();
        const std::size_t slot = FreeSlotFor(word);
        slots_.SetKey(slot, word);
        slots_.At(slot) = Value(std::forward<Args>(args)...);
        ++packedCount_;
        return {&slots_.At(slot), true};
    }

    // Access: an absent key is inserted with an empty value.
    Value& operator[](std::string_view key) { return *try_emplace(key).first; }

    std::size_t erase(std::string_view key) {
        uint64_t word = 0;
        if (!internal::packed_key::Pack(key, word)) return long_.erase(key);
        std::size_t hole = FindSlot(word);
        if (hole == kNoSlot) return 0;
        // Backward-shift deletion: later keys of the run move up so that no lookup stops early.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (hole + 1) & mask; slots_.Key(i) != internal::packed_key::kFree; i = (i + 1) & mask) {
            const std::size_t home = Home(slots_.Key(i));
            // The key at i may fill the hole when its home is not in the cyclic range (hole, i].
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                slots_.SetKey(hole, slots_.Key(i));
                slots_.At(hole) = std::move(slots_.At(i));
                hole = i;
            }
        }
        slots_.SetKey(hole, internal::packed_key::kFree);
        slots_.At(hole) = Value();
        --packedCount_;
        return 1;
    }

private:
    static constexpr std::size_t kNoSlot = ~std::size_t{0};
    // A table this small stays in the caches whatever its room, so it keeps its probe runs shorter.
    static constexpr std::size_t kDenseFromSlots = 4096;

    // Whether `count` keys would fill the slots past their limit: half of them in a small table, three
    // quarters in a large one, whose room decides how much of it the caches hold.
    bool FullFor(std::size_t count) const {
        return slots_.size() < kDenseFromSlots ? 2 * count > slots_.size() : 4 * count > 3 * slots_.size();
    }

    std::size_t Home(uint64_t word) const {
        // The tables take the top bits of the product, which every bit of the key reaches.
        return static_cast<std::size_t>(((word ^ (word >> 29)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    std::size_t FindSlot(uint64_t word) const {
        if (slots_.empty()) return kNoSlot;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Home(word);; i = (i + 1) & mask) {
            const uint64_t key = slots_.Key(i);
            if (key == word) return i;
            if (key == internal::packed_key::kFree) return kNoSlot;
        }
    }

    std::size_t FreeSlotFor(uint64_t word) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Home(word);
        while (slots_.Key(i) != internal::packed_key::kFree) i = (i + 1) & mask;
        return i;
    }

    void Grow() {
        const std::size_t capacity = slots_.empty() ? 2 : 2 * slots_.size();
        internal::Slots<Value> old;
        old.swap(slots_);
        slots_.Reset(capacity);
        shift_ = old.empty() ? 63 : shift_ - 1;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (old.Key(i) == internal::packed_key::kFree) continue;
            const std::size_t slot = FreeSlotFor(old.Key(i));
            slots_.SetKey(slot, old.Key(i));
            slots_.At(slot) = std::move(old.At(i));
        }
    }

    internal::Slots<Value> slots_;  // a power of two of them, or none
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

    // Calls f(member) for every member, in no particular order; the view lasts for the call only.
    template <class F>
    void ForEach(F&& f) const {
        members_.ForEach([&f](std::string_view member, const Member&) { f(member); });
    }

private:
    struct Member {};
    TextMap<Member> members_;
};

}  // namespace quorvane
