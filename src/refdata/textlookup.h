#pragma once
// Lookup of a text-keyed table by a string_view, without building a std::string key.

#include <boost/container_hash/hash.hpp>

#include <functional>
#include <string_view>
#include <type_traits>

#include "refdata/texttable.h"

namespace quorvane {

// The open-addressing tables take the view as it is; for a Boost table, boost::hash of a string_view
// equals that of a std::string with the same bytes.
template <class Table>
auto FindText(const Table& table, std::string_view key) {
    if constexpr (std::is_same_v<typename Table::hasher, TextHash>) {
        return table.find(key);
    } else {
        return table.find(key, boost::hash<std::string_view>(), std::equal_to<>());
    }
}

// Pointer to the mapped value, or null.
template <class Map>
const typename Map::mapped_type* FindValue(const Map& map, std::string_view key) {
    auto it = FindText(map, key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace quorvane
