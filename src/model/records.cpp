#include "model/records.h"

namespace quorvane {

std::string& ItemRecord::Item(std::string_view name) {
    auto it = items.lower_bound(name);
    if (it == items.end() || items.key_comp()(name, it->first)) it = items.emplace_hint(it, std::string(name), std::string());
    return it->second;
}

TextList& ItemRecord::Array(std::string_view name) {
    auto it = arrayItems.lower_bound(name);
    if (it == arrayItems.end() || arrayItems.key_comp()(name, it->first)) it = arrayItems.emplace_hint(it, std::string(name), TextList());
    return it->second;
}

const std::string* ItemRecord::FindItem(std::string_view name) const {
    auto it = items.find(name);
    return it == items.end() ? nullptr : &it->second;
}

std::string* ItemRecord::FindItem(std::string_view name) {
    auto it = items.find(name);
    return it == items.end() ? nullptr : &it->second;
}

const TextList* ItemRecord::FindArray(std::string_view name) const {
    auto it = arrayItems.find(name);
    return it == arrayItems.end() ? nullptr : &it->second;
}

TextList* ItemRecord::FindArray(std::string_view name) {
    auto it = arrayItems.find(name);
    return it == arrayItems.end() ? nullptr : &it->second;
}

bool ItemRecord::IsBlank(std::string_view name) const {
    const std::string* value = FindItem(name);
    return value == nullptr || value->empty();
}

}  // namespace quorvane
