#pragma once
// The slot arrays behind TextMap (see texttable.h): keys of up to seven bytes packed into words, and
// the three ways a table keeps its values beside them. For texttable.h alone, which states their
// promises: no other layer includes this header (the configure step refuses one that does).
//
//   uint64_t word;
//   if (packed_key::Pack("P50", word)) slots.SetKey(i, word);

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvane::internal {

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

// How a table keeps its slots: keys alone when the values are nothing; keys and small values in arrays
// of their own, so that the keys lie dense for the lookups that only test a key; a larger value beside
// its key, so that a lookup that finds its key reads one cache line for both.
enum class SlotLayout { KeysOnly, Apart, Beside };
template <class Value>
inline constexpr SlotLayout kSlotLayout = std::is_empty_v<Value>              ? SlotLayout::KeysOnly
                                          : sizeof(Value) <= sizeof(uint32_t) ? SlotLayout::Apart
                                                                              : SlotLayout::Beside;

template <class Value, SlotLayout = kSlotLayout<Value>>
class Slots {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    uint64_t Key(std::size_t i) const { return entries_[i].key; }
    void SetKey(std::size_t i, uint64_t key) { entries_[i].key = key; }
    Value& At(std::size_t i) { return entries_[i].value; }
    const Value& At(std::size_t i) const { return entries_[i].value; }
    // `capacity` free slots.
    void Reset(std::size_t capacity) { entries_.assign(capacity, Entry{packed_key::kFree, Value()}); }
    void clear() { entries_.clear(); }
    void swap(Slots& other) noexcept { entries_.swap(other.entries_); }

private:
    // An entry whose size is a power of two up to a cache line is aligned to it, so that none straddles
    // two lines.
    static constexpr std::size_t kEntrySize = sizeof(uint64_t) + sizeof(Value);
    static constexpr std::size_t kEntryAlignment = kEntrySize <= 64 && (kEntrySize & (kEntrySize - 1)) == 0
                                                       ? kEntrySize
                                                       : std::max(alignof(uint64_t), alignof(Value));
    struct alignas(kEntryAlignment) Entry {
        uint64_t key;
        Value value;
    };
    std::vector<Entry> entries_;
};

// Keys in an array of their own, for the layouts that keep values apart or have none.
class SlotKeys {
public:
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    uint64_t Key(std::size_t i) const { return keys_[i]; }
    void SetKey(std::size_t i, uint64_t key) { keys_[i] = key; }

protected:
    std::vector<uint64_t> keys_;
};

template <class Value>
class Slots<Value, SlotLayout::Apart> : public SlotKeys {
public:
    Value& At(std::size_t i) { return values_[i]; }
    const Value& At(std::size_t i) const { return values_[i]; }
    void Reset(std::size_t capacity) {
        keys_.assign(capacity, packed_key::kFree);
        values_.assign(capacity, Value());
    }
    void clear() {
        keys_.clear();
        values_.clear();
    }
    void swap(Slots& other) noexcept {
        keys_.swap(other.keys_);
        values_.swap(other.values_);
    }

private:
    std::vector<Value> values_;
};

template <class Value>
class Slots<Value, SlotLayout::KeysOnly> : public SlotKeys {
public:
    // Every slot reads as the one empty value.
    Value& At(std::size_t) const {
        static Value none;
        return none;
    }
    void Reset(std::size_t capacity) { keys_.assign(capacity, packed_key::kFree); }
    void clear() { keys_.clear(); }
    void swap(Slots& other) noexcept { keys_.swap(other.keys_); }
};

}  // namespace quorvane::internal
