#pragma once
// Reads a request straight into a Spell while RapidJSON parses it, building no tree.

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "plugin/requesttext.h"

namespace quorvane {

// Names of output items the request asks for besides a mode's own; its texts are the request's.
using NameList = std::pmr::vector<std::string_view>;

// What the protocol reads from the root object, each from the first member of its name.
struct RequestRoot {
    explicit RequestRoot(std::pmr::memory_resource* memory) : extraSpellItems(memory), extraEpisodeItems(memory) {}

    // Null unless the member is an array; then it lists the array's text elements.
    const NameList* ExtraSpellItems() const { return hasExtraSpellItems ? &extraSpellItems : nullptr; }
    const NameList* ExtraEpisodeItems() const { return hasExtraEpisodeItems ? &extraEpisodeItems : nullptr; }

    bool isObject = false;
    bool groupIsText = false;  // "Group" is present and a text
    std::string_view group;
    bool hasExtraSpellItems = false;
    bool hasExtraEpisodeItems = false;
    NameList extraSpellItems;
    NameList extraEpisodeItems;
};

enum class ReadResult : uint8_t { Read, NotJson, TooDeep };
// RapidJSON's recursive parser is the quicker, but takes call stack for each level of nesting, so it
// stops with TooDeep at a depth far past any the protocol reads; the iterative parser reads any depth.
enum class Parser : uint8_t { Recursive, Iterative };

// Parses the request in `text` in place; the texts of `root` and `spell` stay there. Unless it is
// Read, `root` and `spell` mean nothing.
//
// Of "Spell", when it is an object: text members set single items, arrays add their text elements
// to array items, other types are ignored; a repeated single item keeps its last value. Members
// named "Episodes..." hold the episodes: each object element becomes one Episode read by the same
// rules; elements that are not objects, and such members that are not arrays, are ignored.
ReadResult ReadRequest(RequestText& text, RequestRoot& root, Spell& spell, Parser parser);

}  // namespace quorvane
