#pragma once
// Lookup of a Boost table keyed by text, by a string_view, without building a std::string key.
//
//   if (const CodeList* list = FindValue(data.lists, name)) ...
//   auto it = FindText(data.validationLists, name);
//
// The results point into the table, and last while it is not changed. Lookups only: as safe from many
// threads as the table's own const find.

#include <boost/container_hash/hash.hpp>

#include <functional>
#include <string_view>

namespace quorvane {

// boost::hash of a string_view equals that of a std::string with the same bytes.
template <class Table>
auto FindText(const Table& table, std::string_view key) {
    return table.find(key, boost::hash<std::string_view>(), std::equal_to<>());
}

// Pointer to the mapped value, or null.
template <class Map>
const typename Map::mapped_type* FindValue(const Map& map, std::string_view key) {
    auto it = FindText(map, key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace quorvane
