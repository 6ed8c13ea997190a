#include "modes/common/unbundledfamilies.h"

#include <algorithm>
#include <string>

namespace quorvane {

bool UnbundledFamilies::Prepare(const ReferenceData& data, const char* const* tables, std::size_t count) {
    runs_.clear();
    entries_.clear();
    struct Keyed {
        std::string code;
        Entry entry;
    };
    std::vector<Keyed> all;
    for (std::size_t t = 0; t < count; ++t) {
        const TriggerValueMap* triggers = data.FindTriggers(tables[t], "OPCS");
        if (triggers == nullptr) return false;
        const bool rehabilitation = std::string_view(tables[t]) == "Urehab";
        triggers->ForEach([&](std::string_view code, const GateGroups& groups) {
            all.push_back({std::string(code), Entry{&groups, rehabilitation}});
        });
    }
    // Stable, so that a code's entries keep the order of their tables.
    std::stable_sort(all.begin(), all.end(), [](const Keyed& a, const Keyed& b) { return a.code < b.code; });
    entries_.reserve(all.size());
    for (std::size_t i = 0; i < all.size();) {
        const auto first = static_cast<uint32_t>(entries_.size());
        std::size_t j = i;
        for (; j < all.size() && all[j].code == all[i].code; ++j) entries_.push_back(all[j].entry);
        runs_.try_emplace(all[i].code, Run{first, static_cast<uint32_t>(j - i)});
        i = j;
    }
    return true;
}

}  // namespace quorvane
