#pragma once
// report.html of `quorvane compare`: one page that needs nothing beside it (its styles inline, its bar
// chart inline SVG, no scripts or fonts), every text from the data, the input or the command line
// escaped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/compare/versioncomparison.h"

namespace quorvane::host {

// Flat files: the rows read, the episodes and spells they made, and the rows that made none.
struct RowFacts {
    uint64_t rows = 0;
    uint64_t episodes = 0;
    uint64_t spells = 0;
    uint64_t rejected = 0;
    std::string rejectedLines;  // "3, 7 ...": the first of them
};

// What the page says about the run beside the counts.
struct ReportFacts {
    std::string base;  // the folders as given
    std::string next;
    bool sameVersion = false;
    std::vector<std::string> inputNames;
    uint64_t maxResponse = 0;
    std::optional<RowFacts> rows;  // for flat files only
};

// `transitions` as VersionComparison::Transitions gives them.
std::string ReportPage(const VersionComparison& comparison, const std::vector<Transition>& transitions,
                       const ReportFacts& facts);

// `text` with &, <, >, " and ' as character references, safe in an element and in a quoted attribute.
std::string HtmlEscaped(std::string_view text);

}  // namespace quorvane::host
