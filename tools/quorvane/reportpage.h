#pragma once
// report.html of `quorvane compare`: one page that needs nothing beside it (its styles inline, its bar
// chart inline SVG, no scripts or fonts), every text from the data, the input or the command line
// escaped.

#include <string>
#include <string_view>
#include <vector>

#include "quorvane/versioncomparison.h"

namespace quorvane::host {

// What the page says about the run beside the counts.
struct ReportFacts {
    std::string base;  // the folders as given
    std::string next;
    bool sameVersion = false;
    std::vector<std::string> inputNames;
    uint64_t maxResponse = 0;
};

// `transitions` as VersionComparison::Transitions gives them.
std::string ReportPage(const VersionComparison& comparison, const std::vector<Transition>& transitions,
                       const ReportFacts& facts);

// `text` with &, <, >, " and ' as character references, safe in an element and in a quoted attribute.
std::string HtmlEscaped(std::string_view text);

}  // namespace quorvane::host
