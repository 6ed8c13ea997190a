#pragma once
// `quorvane explain`: every request of the input (request lines, or the spells that CSV rows make)
// grouped and explained, in words or as the plug-in's responses with their "Trace", in input order, on
// many threads.

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/core/plugin.h"
#include "quorvane/flatfile/csvoptions.h"

namespace quorvane::host {

struct ExplainOptions {
    std::string dataFolder;  // empty: the bundled sample
    std::string library;     // empty: the plug-in beside the executable
    std::string keyFile;     // empty: the plug-in's own key setting
    std::string output;      // empty: standard output
    std::vector<std::string> inputs;
    unsigned threads = 0;  // 0: one per core
    uint64_t maxResponse = kDefaultMaxResponse;
    bool json = false;  // the responses themselves, one per line
    bool quiet = false;
    bool csv = false;  // --format csv: rows of episodes, each spell they make explained
    CsvOptions csvOptions;
};

// Returns the exit status; throws HostError for a failure with its message.
int RunExplain(const ExplainOptions& options);

}  // namespace quorvane::host
