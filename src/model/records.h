#pragma once
// The records every mode reads and writes: data items as texts, a success flag and errors.

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/namedvalues.h"
#include "model/itemnames.h"
#include "model/messages.h"

namespace quorvane {

class Trace;

// A record's arrays take their room from the memory the record was made in (see requestmemory.h); a
// copy takes it from the heap. Two arrays swap only when they share their memory.
using TextList = std::pmr::vector<std::string>;

// The items and arrays a grouping reads and writes have slots; only names without one, which a request
// may make up, go to the index, so it starts small.
using ItemMap = NamedValues<std::string, 2, KnownSlots<0, kSingleSlotEnd>>;
using ArrayMap = NamedValues<TextList, 2, KnownSlots<kSingleSlotEnd, kKnownSlotEnd>>;

// Each accessor takes a name as text or resolved ahead (see itemnames.h); the constants of
// itemnames.h are the quick way.
class ItemRecord {
public:
    // In the memory records are made in now; both stores share it, found once.
    ItemRecord() : ItemRecord(RecordMemory()) {}
    explicit ItemRecord(std::pmr::memory_resource* memory) : items(memory), arrayItems(memory) {}

    bool success = false;
    std::vector<GroupingError> errors;
    ItemMap items;
    ArrayMap arrayItems;
    // The call's explanation recorder (trace.h); null when the call explains nothing.
    Trace* trace = nullptr;

    // Access: an absent item is inserted empty first, which makes it visible in the response.
    std::string& Item(const ItemName& name) { return items[name]; }
    std::string& Item(std::string_view name) { return items[name]; }
    // Sets an item, inserting it when absent: a new item is made from the value itself rather than
    // made empty and then assigned.
    template <class Value>
    std::string& SetItem(const ItemName& name, Value&& value) {
        auto [stored, inserted] = items.try_emplace(name, std::forward<Value>(value));
        if (!inserted) *stored = std::forward<Value>(value);
        return *stored;
    }
    TextList& Array(const ItemName& name) { return arrayItems[name]; }
    TextList& Array(std::string_view name) { return arrayItems[name]; }

    // Lookup: never inserts; null when absent.
    const std::string* FindItem(const ItemName& name) const { return items.find(name); }
    const std::string* FindItem(std::string_view name) const { return items.find(name); }
    std::string* FindItem(const ItemName& name) { return items.find(name); }
    std::string* FindItem(std::string_view name) { return items.find(name); }
    const TextList* FindArray(const ItemName& name) const { return arrayItems.find(name); }
    const TextList* FindArray(std::string_view name) const { return arrayItems.find(name); }
    TextList* FindArray(const ItemName& name) { return arrayItems.find(name); }
    TextList* FindArray(std::string_view name) { return arrayItems.find(name); }

    bool HasItem(const ItemName& name) const { return FindItem(name) != nullptr; }
    bool HasItem(std::string_view name) const { return FindItem(name) != nullptr; }
    // Blank: absent or empty.
    bool IsBlank(const ItemName& name) const { return IsBlankValue(FindItem(name)); }
    bool IsBlank(std::string_view name) const { return IsBlankValue(FindItem(name)); }

    void AddError(GroupingError error) { errors.push_back(std::move(error)); }

private:
    static bool IsBlankValue(const std::string* value) { return value == nullptr || value->empty(); }
};

class Episode : public ItemRecord {};

class Spell : public ItemRecord {
public:
    Spell() : Spell(RecordMemory()) {}
    Spell(const Spell&) = delete;
    Spell& operator=(const Spell&) = delete;

    // Where the response takes the spell-level output items from.
    ItemRecord* outputRecord = this;
    std::pmr::vector<Episode> episodes;
    // Filled by APC while it gathers the spell's procedures: element i came from episodeRefs[i].
    std::vector<Episode*> episodeRefs;

private:
    explicit Spell(std::pmr::memory_resource* memory) : ItemRecord(memory), episodes(memory) {}
};

}  // namespace quorvane
