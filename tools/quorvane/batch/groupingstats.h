#pragma once
// What a batch run grouped: records per mode, grouped and ungrouped, the HRGs of APC spells and of
// the other modes' episodes, errors by field and message, and where the lines lie that were not
// grouping requests or whose response was too long to take.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "base/texttable.h"
#include "quorvane/batch/countedlines.h"
#include "quorvane/batch/inputreader.h"
#include "quorvane/batch/responsescanner.h"

namespace quorvane::host {

class GroupingStats {
public:
    // Counts one record from its request and its response; the response buffer (NUL-terminated) is
    // parsed in place and left changed. Null when the line was a grouping request, else why not.
    const char* Add(const char* request, char* response, LinePlace place);
    // Counts one record of `group` from what was picked out of its response; one without "Success"
    // counts as a line that was no grouping request.
    void Add(std::string_view group, const ResponseScanner& scanned, LinePlace place);
    // Counts a line whose response was longer than the run takes.
    void AddOversized(LinePlace place);
    void Merge(const GroupingStats& other);

    uint64_t Records() const { return records_; }
    // Lines that were grouping requests, grouped or not.
    uint64_t Requests() const { return records_ - notRequests_.count - oversized_.count; }
    uint64_t Oversized() const { return oversized_.count; }
    // `inputs` names the inputs that line places refer to; `maxResponse` is the run's limit.
    void Print(std::FILE* out, double seconds, const std::vector<std::string>& inputs, uint64_t maxResponse) const;
    // "in.jsonl:3, in.jsonl:9": the first lines that were no grouping request.
    std::string FirstNotRequests(const std::vector<std::string>& inputs) const;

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
    CountedLines notRequests_;
    CountedLines oversized_;
    std::map<std::string, ModeCounts> modes_;
    Tally spellHrgs_;    // APC
    Tally episodeHrgs_;  // the other modes
    Tally errors_;
    ResponseScanner scanner_;  // scratch for Add, kept for its room
    std::string errorKey_;     // scratch too
};

// What the host reads of a request: its top-level "Group" text, or why it has none.
struct RequestShape {
    std::string group;
    const char* problem = nullptr;  // "not JSON", "not a JSON object", "no \"Group\"", "\"Group\" not a text"
};
RequestShape InspectRequest(const char* request);

// The workers' counts of a run of request lines added up, and printed on `out` unless it is null.
// Throws HostError (usage status) when the input held no line, or no grouping request at all.
GroupingStats SummarizeRun(const std::vector<GroupingStats>& workers, std::FILE* out, double seconds,
                           const std::vector<std::string>& inputs, uint64_t maxResponse);

}  // namespace quorvane::host
