#pragma once
// What a batch run grouped: records per mode, grouped and ungrouped, HRGs and error messages.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include <tsl/hopscotch_map.h>

#include "quorvane/responsescanner.h"
#include "refdata/texttable.h"

namespace quorvane::host {

class GroupingStats {
public:
    // Counts one record from its request and its response; the response buffer (NUL-terminated) is
    // parsed in place and left changed.
    void Add(const char* request, char* response);
    void Merge(const GroupingStats& other);

    uint64_t Records() const { return records_; }
    void Print(std::FILE* out, double seconds) const;

private:
    struct ModeCounts {
        uint64_t grouped = 0;
        uint64_t ungrouped = 0;
    };
    // Open addressing, looked up by a view: national data gives each worker tens of thousands of HRG
    // texts, and the workers' tallies are merged one after another at the end.
    using Tally = tsl::hopscotch_map<std::string, uint64_t, TextHash, TextEqual>;

    static void Count(Tally& tally, std::string_view key, uint64_t times = 1);

    uint64_t records_ = 0;
    uint64_t notRequests_ = 0;
    std::map<std::string, ModeCounts> modes_;
    Tally hrgs_;
    Tally errors_;
    ResponseScanner scanner_;  // scratch for Add, kept for its room
};

// The text of the request's top-level "Group" member; empty when there is none.
std::string RequestGroup(const char* request);

}  // namespace quorvane::host
