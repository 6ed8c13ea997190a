#pragma once
// `quorvane group`: groups request lines through the plug-in on many threads, in input order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/core/plugin.h"
#include "quorvane/flatfile/csvoptions.h"

namespace quorvane::host {

struct GroupOptions {
    std::string dataFolder;  // empty: the bundled sample
    std::string library;     // empty: the plug-in beside the executable
    std::string keyFile;     // empty: the plug-in's own key setting
    std::string output;      // empty: standard output
    std::string rejects;     // empty: none; else the file that lists the lines not grouped
    std::vector<std::string> inputs;
    unsigned threads = 0;  // 0: one per core
    size_t bufferBytes = kDefaultBufferBytes;
    uint64_t maxResponse = kDefaultMaxResponse;
    bool quiet = false;
    bool crlf = false;  // responses and rejects end their lines with CR LF instead of LF
    bool csv = false;   // --format csv
    CsvOptions csvOptions;
    std::string outDir;  // csv only; empty: episodes.csv alone, to `output`
    bool force = false;
};

// Returns the exit status; throws HostError for a failure with its message.
int RunGroup(const GroupOptions& options);

}  // namespace quorvane::host
