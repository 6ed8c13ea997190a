#pragma once
// The store behind a record's data items: values by name. The names with a slot in [Slots::kBegin,
// Slots::kEnd) (for records, the names of itemnames.h) have their values in place, in an array of one
// per slot with a bit for each filled one; the others are entries found through a small hash index.
//
//   NamedValues<std::string, 5> items;           // first chunk of 2^5 entries, no fixed slots
//   items["SEX"] = "1";                          // access inserts an empty value first
//   if (const std::string* sex = items.find("SEX")) ...
//   items.ForEach([](std::string_view name, const std::string& value) { ... });
//
// A grouping reads and writes dozens of items per record, so lookups must be cheap and a record must
// not allocate per item. Pointers and references: slot values and entries never move, so a reference
// to a value stays valid while other items are added, as modes rely on, until the store is cleared or
// destroyed; erasing an entry leaves a dead one behind. Memory: the slot values, entry chunks and
// index come from the memory the store was made in (by default the request's, see requestmemory.h),
// so a request's records cost no heap calls of their own; a copy lives on the heap. Threads: one
// store is for one thread at a time; const lookups of a store no thread changes may run on many.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/itemname.h"
#include "base/namehash.h"
#include "base/requestmemory.h"
#include "base/shortbytes.h"

namespace quorvane {

// The fixed slots of a store and their names: Resolve gives a name its slot, when it has one, and
// Text(slot) the slot's name. A store without fixed slots hashes every name.
struct NoFixedSlots {
    static constexpr uint16_t kBegin = 0;
    static constexpr uint16_t kEnd = 0;
    static ItemName Resolve(std::string_view text) { return ItemName{text, NameHash(text), kNoSlot}; }
    static std::string_view Text(uint16_t) { return {}; }
};

// The first chunk holds 2^FirstChunkBits entries, each next one twice the last.
template <class T, uint32_t FirstChunkBits, class Slots = NoFixedSlots>
class NamedValues {
public:
    NamedValues() : memory_(RecordMemory()) {}
    explicit NamedValues(std::pmr::memory_resource* memory) : memory_(memory) {}
    NamedValues(std::initializer_list<std::pair<std::string_view, T>> values) : memory_(RecordMemory()) {
        Build([&] {
            for (const auto& [name, value] : values) try_emplace(name, value);
        });
    }
    // A copy lives on the heap, so it may outlive the request its source belongs to.
    NamedValues(const NamedValues& other) : memory_(std::pmr::new_delete_resource()) {
        Build([&] { CopyFrom(other); });
    }
    NamedValues& operator=(const NamedValues& other) {
        if (this != &other) {
            clear();
            CopyFrom(other);
        }
        return *this;
    }
    NamedValues(NamedValues&& other) noexcept : memory_(other.memory_) { Take(other); }
    // Storage moves only between stores that share their memory; across memories the items are copied.
    NamedValues& operator=(NamedValues&& other) {
        if (this != &other) {
            clear();
            if (memory_ == other.memory_)
                Take(other);
            else
                CopyFrom(other);
        }
        return *this;
    }
    ~NamedValues() { clear(); }

    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

    // Null when absent.
    const T* find(const ItemName& name) const {
        if (Fixed(name.slot)) return FixedValue(name.slot);
        const Slot* slot = FindSlot(name.text, HashOf(name));
        return slot == nullptr ? nullptr : &slot->entry->value;
    }
    const T* find(std::string_view name) const { return find(Resolve(name)); }
    T* find(const ItemName& name) { return const_cast<T*>(static_cast<const NamedValues&>(*this).find(name)); }
    T* find(std::string_view name) { return find(Resolve(name)); }

    const T& at(std::string_view name) const {
        if (const T* value = find(name)) return *value;
        throw std::out_of_range("no such item");
    }

    // Access: an absent name is inserted with an empty value.
    T& operator[](const ItemName& name) { return *try_emplace(name).first; }
    T& operator[](std::string_view name) { return *try_emplace(name).first; }

    // Inserts only when the name is absent, as the standard maps do; the value is then built from `args`.
    // A fixed slot already filled, the usual case, is found without the call to the insertion.
    template <class... Args>
    std::pair<T*, bool> try_emplace(const ItemName& name, Args&&... args) {
        if (Fixed(name.slot)) {
            if (T* value = FixedValue(name.slot)) return {value, false};
        }
        return Emplace<true>(name, std::forward<Args>(args)...);
    }
    template <class... Args>
    std::pair<T*, bool> try_emplace(std::string_view name, Args&&... args) {
        return Emplace<true>(Resolve(name), std::forward<Args>(args)...);
    }
    // The same for a name whose text outlives the store, which then points at it instead of a copy.
    template <class... Args>
    std::pair<T*, bool> try_emplace_borrowed(const ItemName& name, Args&&... args) {
        return Emplace<false>(name, std::forward<Args>(args)...);
    }

    template <class Value>
    std::pair<T*, bool> emplace(const ItemName& name, Value&& value) {
        return try_emplace(name, std::forward<Value>(value));
    }
    template <class Value>
    std::pair<T*, bool> emplace(std::string_view name, Value&& value) {
        return try_emplace(name, std::forward<Value>(value));
    }

    size_t erase(std::string_view text) {
        const ItemName name = Resolve(text);
        if (Fixed(name.slot)) {
            T* value = FixedValue(name.slot);
            if (value == nullptr) return 0;
            value->~T();
            const uint32_t i = name.slot - SlotBegin;
            filled_[i / 64] &= ~FilledBit(i);
        } else {
            Slot* slot = const_cast<Slot*>(FindSlot(name.text, name.hash));
            if (slot == nullptr) return 0;
            Entry* entry = slot->entry;
            RemoveSlot(static_cast<uint32_t>(slot - slots_));
            --indexed_;
            entry->live = false;
            entry->value = T();
        }
        --live_;
        return 1;
    }

    void clear() {
        EachFixed([](uint32_t, T& value) { value.~T(); });
        EachEntry([](Entry& entry) { entry.~Entry(); });
        if (TakesBackEachBlock(memory_)) ReleaseBlocks();
        Reset();
    }

    // Calls f(name, value) for every item: those with a slot in slot order, then the others in the
    // order they were added.
    template <class F>
    void ForEach(F&& f) const {
        auto& self = const_cast<NamedValues&>(*this);
        self.EachFixed([&f](uint32_t i, const T& value) { f(Slots::Text(SlotBegin + i), value); });
        self.EachEntry([&f](const Entry& entry) {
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
    // A chunk's entries follow its header, and the space for their names follows the entries.
    struct alignas(alignof(Entry) > 16 ? alignof(Entry) : 16) Chunk {
        Chunk* next;
        size_t bytes;
        uint32_t capacity;
        Entry* Entries() { return reinterpret_cast<Entry*>(this + 1); }
    };
    // A name longer than the room left in the last chunk.
    struct alignas(16) Overflow {
        Overflow* next;
        size_t size;
        char* Text() { return reinterpret_cast<char*>(this + 1); }
    };
    // A null entry marks a free slot.
    struct Slot {
        Entry* entry;
        uint32_t hash;
    };
    // Room for names of this average length in each chunk.
    static constexpr size_t kNameBytesPerEntry = 16;
    static constexpr uint16_t SlotBegin = Slots::kBegin;
    static constexpr uint32_t kFixedSlots = Slots::kEnd - Slots::kBegin;
    static constexpr uint32_t kFilledWords = kFixedSlots == 0 ? 1 : (kFixedSlots + 63) / 64;

    // Whether `slot` is one of this store's fixed slots; never for kNoSlot.
    static constexpr bool Fixed(uint16_t slot) { return uint32_t{slot} - SlotBegin < kFixedSlots; }

    static ItemName Resolve(std::string_view name) { return Slots::Resolve(name); }
    // A name constant's hash is left unset, for the stores that do not give it a fixed slot.
    static uint32_t HashOf(const ItemName& name) { return name.slot == kNoSlot ? name.hash : NameHash(name.text); }

    // Slot value i's bit, in word i / 64 of filled_.
    static uint64_t FilledBit(uint32_t i) { return uint64_t{1} << (i % 64); }

    // The value of a fixed slot; null while the slot is empty.
    T* FixedValue(uint16_t slot) const {
        const uint32_t i = slot - SlotBegin;
        return (filled_[i / 64] & FilledBit(i)) != 0 ? &fixed_[i] : nullptr;
    }

    // Every filled slot's index and value, in slot order.
    template <class F>
    void EachFixed(F&& f) {
        for (uint32_t word = 0; word < kFilledWords; ++word)
            for (uint64_t bits = filled_[word]; bits != 0; bits &= bits - 1) {
                const uint32_t i = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                f(i, fixed_[i]);
            }
    }

    // Every entry, dead ones included, in the order they were added.
    template <class F>
    void EachEntry(F&& f) {
        uint32_t left = count_;
        for (Chunk* chunk = first_; chunk != nullptr && left > 0; chunk = chunk->next) {
            const uint32_t n = left < chunk->capacity ? left : chunk->capacity;
            for (uint32_t i = 0; i < n; ++i) f(chunk->Entries()[i]);
            left -= n;
        }
    }

    const Slot* FindSlot(std::string_view name, uint32_t hash) const {
        if (slots_ == nullptr) return nullptr;
        for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.entry == nullptr) return nullptr;
            if (Matches(slot, name, hash)) return &slot;
        }
    }

    static bool Matches(const Slot& slot, std::string_view name, uint32_t hash) {
        return slot.hash == hash && slot.entry->nameSize == name.size() &&
               SameBytes(slot.entry->name, name.data(), name.size());
    }

    // Small enough to inline where a slot value is the usual case, as in the request reader.
    template <bool CopyName, class... Args>
    std::pair<T*, bool> Emplace(const ItemName& item, Args&&... args) {
        if (Fixed(item.slot)) {
            if (T* value = FixedValue(item.slot)) return {value, false};
            return {&FillFixed(item.slot, std::forward<Args>(args)...), true};
        }
        return EmplaceIndexed<CopyName>(item, std::forward<Args>(args)...);
    }

    template <bool CopyName, class... Args>
    std::pair<T*, bool> EmplaceIndexed(const ItemName& item, Args&&... args) {
        const std::string_view name = item.text;
        const uint32_t hash = HashOf(item);
        // The probe that finds the name absent ends at the slot the new entry takes.
        uint32_t free = 0;
        if (slots_ != nullptr) {
            for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
                const Slot& slot = slots_[i];
                if (slot.entry == nullptr) {
                    free = i;
                    break;
                }
                if (Matches(slot, name, hash)) return {&slot.entry->value, false};
            }
        }
        return {&Append<CopyName>(name, hash, free, std::forward<Args>(args)...).value, true};
    }

    // `free` is the slot a probe for the name ended at, unless there is no index yet.
    template <bool CopyName, class... Args>
    Entry& Append(std::string_view name, uint32_t hash, uint32_t free, Args&&... args) {
        if (name.size() > UINT32_MAX) throw std::length_error("too many items");
        // At most half full keeps probe runs short. The index grows before the entry is made, so that
        // a failed allocation leaves no entry outside it.
        const bool grow = slots_ == nullptr || 2u * (static_cast<size_t>(indexed_) + 1) > mask_ + size_t{1};
        if (grow) Rehash(slots_ == nullptr ? size_t{2} << FirstChunkBits : 2 * (mask_ + size_t{1}));
        const char* stored = CopyName ? StoreName(name) : name.data();
        Entry* entry = NewEntry(stored, name.size(), hash, std::forward<Args>(args)...);
        ++indexed_;
        if (grow)
            Place(hash, entry);
        else
            slots_[free] = Slot{entry, hash};
        return *entry;
    }

    // One allocation for every slot value of the record, with its first; each is built in its place.
    template <class... Args>
    T& FillFixed(uint16_t slot, Args&&... args) {
        if (fixed_ == nullptr) fixed_ = static_cast<T*>(memory_->allocate(kFixedSlots * sizeof(T), alignof(T)));
        const uint32_t i = slot - SlotBegin;
        T* value = new (&fixed_[i]) T(Make(std::forward<Args>(args)...));
        filled_[i / 64] |= FilledBit(i);
        ++live_;
        return *value;
    }

    template <class... Args>
    Entry* NewEntry(const char* name, size_t nameSize, uint32_t hash, Args&&... args) {
        if (count_ == UINT32_MAX / 4) throw std::length_error("too many items");
        if (chunkSpace_ == 0) AddChunk(last_ == nullptr ? uint32_t{1} << FirstChunkBits : 2 * last_->capacity);
        Entry* entry =
            new (next_) Entry{name, static_cast<uint32_t>(nameSize), hash, true, Make(std::forward<Args>(args)...)};
        ++next_;
        --chunkSpace_;
        ++count_;
        ++live_;
        return entry;
    }

    // A value that allocates through a memory resource takes the store's own.
    template <class... Args>
    T Make(Args&&... args) {
        if constexpr (std::uses_allocator_v<T, std::pmr::polymorphic_allocator<std::byte>>)
            return T(std::forward<Args>(args)..., std::pmr::polymorphic_allocator<std::byte>(memory_));
        else
            return T(std::forward<Args>(args)...);
    }

    void Place(uint32_t hash, Entry* entry) {
        uint32_t i = hash & mask_;
        while (slots_[i].entry != nullptr) i = (i + 1) & mask_;
        slots_[i] = Slot{entry, hash};
    }

    void Rehash(size_t capacity) {
        void* memory = memory_->allocate(capacity * sizeof(Slot), alignof(Slot));
        if (slots_ != nullptr) memory_->deallocate(slots_, (mask_ + size_t{1}) * sizeof(Slot), alignof(Slot));
        slots_ = static_cast<Slot*>(memory);
        mask_ = static_cast<uint32_t>(capacity - 1);
        // All bits zero is a free slot: a null entry and hash 0.
        std::memset(static_cast<void*>(slots_), 0, capacity * sizeof(Slot));
        EachEntry([this](Entry& entry) {
            if (entry.live) Place(entry.hash, &entry);
        });
    }

    // Backward-shift deletion: later slots of the run move up so that no lookup stops early.
    void RemoveSlot(uint32_t hole) {
        for (uint32_t i = (hole + 1) & mask_; slots_[i].entry != nullptr; i = (i + 1) & mask_) {
            const uint32_t home = slots_[i].hash & mask_;
            // The entry at i may fill the hole when its home is not in the cyclic range (hole, i].
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{nullptr, 0};
    }

    void AddChunk(uint32_t capacity) {
        const size_t bytes = sizeof(Chunk) + capacity * (sizeof(Entry) + kNameBytesPerEntry);
        Chunk* chunk = new (memory_->allocate(bytes, alignof(Chunk))) Chunk{nullptr, bytes, capacity};
        (last_ == nullptr ? first_ : last_->next) = chunk;
        last_ = chunk;
        next_ = chunk->Entries();
        chunkSpace_ = capacity;
        nameNext_ = reinterpret_cast<char*>(next_ + capacity);
        nameSpace_ = capacity * kNameBytesPerEntry;
    }

    // Names are copied next to the entries, so an entry holds no allocation for its name.
    const char* StoreName(std::string_view name) {
        if (name.size() > nameSpace_) {
            void* memory = memory_->allocate(sizeof(Overflow) + name.size(), alignof(Overflow));
            Overflow* block = new (memory) Overflow{overflow_, name.size()};
            overflow_ = block;
            std::memcpy(block->Text(), name.data(), name.size());
            return block->Text();
        }
        char* stored = nameNext_;
        CopyBytes(stored, name.data(), name.size());
        nameNext_ += name.size();
        nameSpace_ -= name.size();
        return stored;
    }

    void ReleaseBlocks() {
        for (Chunk* chunk = first_; chunk != nullptr;) {
            Chunk* next = chunk->next;
            memory_->deallocate(chunk, chunk->bytes, alignof(Chunk));
            chunk = next;
        }
        for (Overflow* block = overflow_; block != nullptr;) {
            Overflow* next = block->next;
            memory_->deallocate(block, sizeof(Overflow) + block->size, alignof(Overflow));
            block = next;
        }
        if (slots_ != nullptr) memory_->deallocate(slots_, (mask_ + size_t{1}) * sizeof(Slot), alignof(Slot));
        if (fixed_ != nullptr) memory_->deallocate(fixed_, kFixedSlots * sizeof(T), alignof(T));
    }

    void Reset() {
        first_ = last_ = nullptr;
        overflow_ = nullptr;
        slots_ = nullptr;
        fixed_ = nullptr;
        filled_ = {};
        mask_ = 0;
        next_ = nullptr;
        chunkSpace_ = 0;
        nameNext_ = nullptr;
        nameSpace_ = 0;
        count_ = 0;
        live_ = 0;
        indexed_ = 0;
    }

    void Take(NamedValues& other) {
        first_ = other.first_;
        last_ = other.last_;
        overflow_ = other.overflow_;
        slots_ = other.slots_;
        fixed_ = other.fixed_;
        filled_ = other.filled_;
        mask_ = other.mask_;
        next_ = other.next_;
        chunkSpace_ = other.chunkSpace_;
        nameNext_ = other.nameNext_;
        nameSpace_ = other.nameSpace_;
        count_ = other.count_;
        live_ = other.live_;
        indexed_ = other.indexed_;
        other.Reset();
    }

    // A constructor's filling: a destructor does not run when it throws, so what it built is freed here.
    template <class F>
    void Build(F&& fill) {
        try {
            fill();
        } catch (...) {
            clear();
            throw;
        }
    }

    void CopyFrom(const NamedValues& other) {
        other.ForEach([&](std::string_view name, const T& value) { try_emplace(name, value); });
    }

    std::pmr::memory_resource* memory_;  // where the store was made, for its whole life
    Chunk* first_ = nullptr;
    Chunk* last_ = nullptr;
    Overflow* overflow_ = nullptr;
    Slot* slots_ = nullptr;
    T* fixed_ = nullptr;                           // room for kFixedSlots values once a fixed slot is filled
    std::array<uint64_t, kFilledWords> filled_{};  // a bit for each slot whose value is built
    uint32_t mask_ = 0;                            // slot count - 1
    Entry* next_ = nullptr;                        // free entries in the last chunk
    uint32_t chunkSpace_ = 0;
    char* nameNext_ = nullptr;  // free name space in the last chunk
    size_t nameSpace_ = 0;
    uint32_t count_ = 0;  // entries ever added, dead ones included
    uint32_t live_ = 0;
    uint32_t indexed_ = 0;  // live entries in the index
};

}  // namespace quorvane
