#pragma once
// The procedure tables of the unbundled HRG families, which are tried in order for each procedure,
// merged into one index of codes. A code's tables are then found with one probe instead of one per
// table, and most codes are in none of them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/texttable.h"
#include "refdata/referencedata.h"

namespace quorvane {

class UnbundledFamilies {
public:
    struct Entry {
        const GateGroups* groups;
        bool withRehabilitationDays;  // from the rehabilitation family, whose HRGs carry a day count
    };
    // A code's entries, in the order of their tables.
    struct Entries {
        const Entry* first = nullptr;
        const Entry* last = nullptr;
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
    };

    // The named tables' trigger field "OPCS", in the order given. False, with an empty index, when the
    // data lacks one of them. The index points into `data`, which must not change while it is used.
    bool Prepare(const ReferenceData& data, const char* const* tables, std::size_t count);

    Entries Find(std::string_view code) const {
        const Run* run = runs_.Find(code);
        if (run == nullptr) return {};
        const Entry* first = entries_.data() + run->first;
        return {first, first + run->count};
    }

private:
    struct Run {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    TextMap<Run> runs_;
    std::vector<Entry> entries_;  // each code's side by side
};

}  // namespace quorvane
