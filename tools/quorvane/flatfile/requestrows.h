#pragma once
// A grouping request as CSV rows, one per episode, by the convention `group --format csv` reads.

#include <string>
#include <string_view>
#include <vector>

#include "quorvane/flatfile/csvoptions.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {

// Immutable once built; Write is safe from many threads.
class RequestRows {
public:
    // The columns: "Group", "SpellId", then the input items of `modes`, in the schema's order.
    RequestRows(const std::vector<const ModeSchema*>& modes, const CsvOptions& options);

    std::string Header() const;

    struct Result {
        std::string problem;  // empty when the request was written
        std::string mode;
        std::string spellId;
        size_t droppedItems = 0;  // items that are no input item of the mode, or not texts
    };
    // Appends the request's rows to `out`, or nothing and the reason it cannot be written.
    Result Write(const char* request, std::string& out) const;

private:
    std::vector<const ModeSchema*> modes_;
    std::vector<std::string> columns_;  // after "Group" and "SpellId"
    const CsvOptions& options_;
};

}  // namespace quorvane::host
