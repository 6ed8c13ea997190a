#pragma once
// The store behind a record's data items: values by name, found through a small hash index.
//
// A grouping reads and writes a few hundred items per record, so lookups must be cheap and a record
// must not allocate per item. Entries live in chunks that never move, so a reference to a value stays
// valid while other items are added, as modes rely on; erasing leaves a dead entry behind.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The first chunk holds 2^FirstChunkBits entries, each next one twice the last.
template <class T, uint32_t FirstChunkBits>
class NamedValues {
public:
    NamedValues() = default;
    NamedValues(std::initializer_list<std::pair<std::string_view, T>> values) {
        for (const auto& [name, value] : values) try_emplace(name, value);
    }
    NamedValues(const NamedValues& other) { CopyFrom(other); }
    NamedValues& operator=(const NamedValues& other) {
        if (this != &other) {
            clear();
            CopyFrom(other);
        }
        return *this;
    }
    NamedValues(NamedValues&& other) noexcept { Take(other); }
    NamedValues& operator=(NamedValues&& other) noexcept {
        if (this != &other) {
            clear();
            Take(other);
        }
        return *this;
    }
    ~NamedValues() { clear(); }

    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

    // Null when absent. `hash` is NameHash(name), for callers that computed it ahead.
    const T* find(std::string_view name, uint32_t hash) const {
        const uint32_t slot = FindSlot(name, hash);
        return slot == kNone ? nullptr : &slots_[slot].entry->value;
    }
    const T* find(std::string_view name) const { return find(name, NameHash(name)); }
    T* find(std::string_view name) {
        return const_cast<T*>(static_cast<const NamedValues&>(*this).find(name));
    }

    const T& at(std::string_view name) const {
        if (const T* value = find(name)) return *value;
        throw std::out_of_range("no such item");
    }

    // Access: an absent name is inserted with an empty value.
    T& operator[](std::string_view name) { return *try_emplace(name).first; }

    // Inserts only when the name is absent, as the standard maps do; the value is then built from `args`.
    template <class... Args>
    std::pair<T*, bool> try_emplace(std::string_view name, Args&&... args) {
        const uint32_t hash = NameHash(name);
        const uint32_t slot = FindSlot(name, hash);
        if (slot != kNone) return {&slots_[slot].entry->value, false};
        Entry& entry = Append(name, hash);
        if constexpr (sizeof...(Args) > 0) entry.value = T(std::forward<Args>(args)...);
        return {&entry.value, true};
    }
    template <class Value>
    std::pair<T*, bool> emplace(std::string_view name, Value&& value) {
        return try_emplace(name, std::forward<Value>(value));
    }

    size_t erase(std::string_view name) {
        const uint32_t slot = FindSlot(name, NameHash(name));
        if (slot == kNone) return 0;
        Entry& entry = *slots_[slot].entry;
        entry.live = false;
        entry.value = T();
        RemoveSlot(slot);
        --live_;
        return 1;
    }

    void clear() {
        EachEntry([](Entry& entry) { entry.~Entry(); });
        for (Entry* chunk : chunks_) ::operator delete(chunk);
        chunks_.clear();
        slots_.clear();
        overflowNames_.clear();
        nameNext_ = nullptr;
        nameSpace_ = 0;
        next_ = nullptr;
        chunkSpace_ = 0;
        count_ = 0;
        live_ = 0;
    }

    // Calls f(name, value) for every item, in the order the items were added.
    template <class F>
    void ForEach(F&& f) const {
        const_cast<NamedValues&>(*this).EachEntry([&f](const Entry& entry) {
            if (entry.live) f(entry.Name(), entry.value);
        });
    }

    friend bool operator==(const NamedValues& a, const NamedValues& b) {
        if (a.size() != b.size()) return false;
        bool equal = true;
        a.ForEach([&](std::string_view name, const T& value) {
            const T* other = b.find(name);
            equal = equal && other != nullptr && *other == value;
        });
        return equal;
    }
    friend bool operator!=(const NamedValues& a, const NamedValues& b) { return !(a == b); }

private:
    struct Entry {
        const char* name;
        uint32_t nameSize;
        uint32_t hash;
        bool live;
        T value;
        std::string_view Name() const { return {name, nameSize}; }
    };
    // A null entry marks a free slot.
    struct Slot {
        Entry* entry;
        uint32_t hash;
    };
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kFirstChunkBits = FirstChunkBits;

    // Each chunk carries room for names of this average length; longer ones overflow into blocks of their own.
    static constexpr size_t kNameBytesPerEntry = 16;

    static size_t ChunkSize(size_t chunk) { return size_t{1} << (chunk + kFirstChunkBits); }

    // Every entry, dead ones included, in the order they were added.
    template <class F>
    void EachEntry(F&& f) {
        uint32_t left = count_;
        for (size_t k = 0; k < chunks_.size() && left > 0; ++k) {
            const uint32_t n = left < ChunkSize(k) ? left : static_cast<uint32_t>(ChunkSize(k));
            for (uint32_t i = 0; i < n; ++i) f(chunks_[k][i]);
            left -= n;
        }
    }

    uint32_t FindSlot(std::string_view name, uint32_t hash) const {
        if (slots_.empty()) return kNone;
        const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1u;
        for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.entry == nullptr) return kNone;
            if (slot.hash == hash) {
                const Entry& candidate = *slot.entry;
                if (candidate.nameSize == name.size() &&
                    (name.empty() || std::memcmp(candidate.name, name.data(), name.size()) == 0))
                    return i;
            }
        }
    }

    Entry& Append(std::string_view name, uint32_t hash) {
        if (count_ == UINT32_MAX / 2 || name.size() > UINT32_MAX) throw std::length_error("too many items");
        if (chunkSpace_ == 0) AddChunk(ChunkSize(chunks_.size()));
        const char* stored = StoreName(name);
        Entry* entry = new (next_) Entry{stored, static_cast<uint32_t>(name.size()), hash, true, T()};
        ++next_;
        --chunkSpace_;
        ++count_;
        ++live_;
        // At most half full keeps probe runs short.
        if (2u * static_cast<size_t>(count_) > slots_.size()) Rehash(slots_.empty() ? 2u << kFirstChunkBits : 2u * slots_.size());
        else Place(hash, entry);
        return *entry;
    }

    void Place(uint32_t hash, Entry* entry) {
        const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1u;
        uint32_t i = hash & mask;
        while (slots_[i].entry != nullptr) i = (i + 1) & mask;
        slots_[i] = Slot{entry, hash};
    }

    void Rehash(size_t capacity) {
        slots_.assign(capacity, Slot{nullptr, 0});
        EachEntry([this](Entry& entry) {
            if (entry.live) Place(entry.hash, &entry);
        });
    }

    // Backward-shift deletion: later slots of the run move up so that no lookup stops early.
    void RemoveSlot(uint32_t hole) {
        const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1u;
        for (uint32_t i = (hole + 1) & mask; slots_[i].entry != nullptr; i = (i + 1) & mask) {
            const uint32_t home = slots_[i].hash & mask;
            // The entry at i may fill the hole when its home is not in the cyclic range (hole, i].
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{nullptr, 0};
    }

    // One allocation holds a chunk's entries and, behind them, the space for their names.
    void AddChunk(size_t entries) {
        chunks_.reserve(chunks_.size() + 1);
        const size_t entryBytes = entries * sizeof(Entry);
        void* memory = ::operator new(entryBytes + entries * kNameBytesPerEntry);
        chunks_.push_back(static_cast<Entry*>(memory));
        next_ = chunks_.back();
        chunkSpace_ = entries;
        nameNext_ = static_cast<char*>(memory) + entryBytes;
        nameSpace_ = entries * kNameBytesPerEntry;
    }

    // Names are copied next to the entries, so an entry holds no allocation for its name.
    const char* StoreName(std::string_view name) {
        if (name.size() > nameSpace_) {
            overflowNames_.emplace_back(new char[name.size()]);
            std::memcpy(overflowNames_.back().get(), name.data(), name.size());
            return overflowNames_.back().get();
        }
        char* stored = nameNext_;
        if (!name.empty()) std::memcpy(stored, name.data(), name.size());
        nameNext_ += name.size();
        nameSpace_ -= name.size();
        return stored;
    }

    void Take(NamedValues& other) {
        chunks_ = std::move(other.chunks_);
        slots_ = std::move(other.slots_);
        overflowNames_ = std::move(other.overflowNames_);
        nameNext_ = std::exchange(other.nameNext_, nullptr);
        nameSpace_ = std::exchange(other.nameSpace_, 0);
        next_ = std::exchange(other.next_, nullptr);
        chunkSpace_ = std::exchange(other.chunkSpace_, 0);
        count_ = std::exchange(other.count_, 0);
        live_ = std::exchange(other.live_, 0);
        other.chunks_.clear();
        other.slots_.clear();
        other.overflowNames_.clear();
    }

    void CopyFrom(const NamedValues& other) {
        other.ForEach([&](std::string_view name, const T& value) { try_emplace(name, value); });
    }

    std::vector<Entry*> chunks_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<char[]>> overflowNames_;
    Entry* next_ = nullptr;  // free entries in the last chunk
    size_t chunkSpace_ = 0;
    char* nameNext_ = nullptr;  // free name space in the last chunk
    size_t nameSpace_ = 0;
    uint32_t count_ = 0;  // entries ever added, dead ones included
    uint32_t live_ = 0;
};

}  // namespace quorvane
