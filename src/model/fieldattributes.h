#pragma once
// The attributes the schema publishes per field: a general table and per-mode replacements.

#include <string_view>
#include <vector>

namespace quorvane {

struct FieldAttribute {
    std::string_view name;
    std::string_view value;
};

using FieldAttributeList = std::vector<FieldAttribute>;

// The list for `name` in `mode`: the mode's own list when it has one (it replaces the general
// list whole), else the general list; null when neither table has the name.
const FieldAttributeList* FindFieldAttributes(std::string_view mode, std::string_view name);

}  // namespace quorvane
