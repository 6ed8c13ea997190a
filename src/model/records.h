#pragma once
// The records every mode reads and writes: data items as texts, a success flag and errors.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/messages.h"

namespace quorvane {

using TextList = std::vector<std::string>;

// Byte-wise order of names, as std::less on strings, but inline: item names are short and most
// differ in their first bytes, where a library compare call would cost more than the comparison.
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        return a.size() < b.size();
    }
};

using ItemMap = std::map<std::string, std::string, NameLess>;
using ArrayMap = std::map<std::string, TextList, NameLess>;

class ItemRecord {
public:
    bool success = false;
    std::vector<GroupingError> errors;
    ItemMap items;
    ArrayMap arrayItems;

    // Access: an absent item is inserted empty first, which makes it visible in the response.
    std::string& Item(std::string_view name);
    TextList& Array(std::string_view name);

    // Lookup: never inserts; null when absent.
    const std::string* FindItem(std::string_view name) const;
    std::string* FindItem(std::string_view name);
    const TextList* FindArray(std::string_view name) const;
    TextList* FindArray(std::string_view name);

    bool HasItem(std::string_view name) const { return FindItem(name) != nullptr; }
    // Blank: absent or empty.
    bool IsBlank(std::string_view name) const;

    void AddError(GroupingError error) { errors.push_back(std::move(error)); }
};

class Episode : public ItemRecord {};

class Spell : public ItemRecord {
public:
    Spell() = default;
    Spell(const Spell&) = delete;
    Spell& operator=(const Spell&) = delete;

    // Where the response takes the spell-level output items from.
    ItemRecord* outputRecord = this;
    std::vector<Episode> episodes;
    // Filled by APC while it gathers the spell's procedures: element i came from episodeRefs[i].
    std::vector<Episode*> episodeRefs;
};

}  // namespace quorvane
