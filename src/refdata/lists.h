#pragma once
// Named code lists (a number per code) and validation lists (permitted values).

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/texttable.h"

namespace quorvane {

// Value -1 marks a member without a value.
class CodeList {
public:
    TextMap<int32_t> codes;
    std::string_view name = {};  // its key in the list table, for explanations

    bool Contains(std::string_view code) const { return Find(code) != nullptr; }
    // Null when the code is not a member.
    const int32_t* Find(std::string_view code) const { return codes.Find(code); }
};

class ValidationList {
public:
    TextSet values;

    bool Contains(std::string_view value) const { return values.Contains(value); }
};

using CodeListTable = boost::unordered_map<std::string, CodeList>;
using ValidationListTable = boost::unordered_map<std::string, ValidationList>;

}  // namespace quorvane
