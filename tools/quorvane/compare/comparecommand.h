#pragma once
// `quorvane compare`: groups every request with two versions of the reference data in one pass, and
// writes what changed between them: transitions.csv, changed.jsonl and report.html.

#include <string>
#include <vector>

#include "quorvane/flatfile/csvoptions.h"

namespace quorvane::host {

struct CompareOptions {
    std::string base;  // the two data folders
    std::string next;
    std::string library;  // empty: the plug-in beside the executable
    std::string keyFile;  // empty: the plug-in's own key setting; it deciphers both versions
    std::string outDir;   // empty: the current folder
    std::vector<std::string> inputs;
    unsigned threads = 0;  // 0: one per core
    bool quiet = false;    // no progress line, no totals
    bool csv = false;      // --format csv: flat files, one episode per row, as group reads them
    CsvOptions csvOptions;
};

// Returns the exit status; throws HostError for a failure with its message.
int RunCompare(const CompareOptions& options);

}  // namespace quorvane::host
