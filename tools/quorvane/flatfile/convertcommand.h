#pragma once
// `quorvane convert`: CSV rows into the grouping requests they make, or requests into CSV rows, by
// the convention of `group --format csv`, so that a user can see what a row means as a request.

#include <string>
#include <vector>

#include "quorvane/flatfile/csvoptions.h"

namespace quorvane::host {

struct ConvertOptions {
    std::string to;          // "jsonl" or "csv"
    std::string dataFolder;  // the schema's: empty for the bundled sample
    std::string library;
    std::string keyFile;  // empty: the plug-in's own key setting
    std::string output;   // empty: standard output
    std::vector<std::string> inputs;
    unsigned threads = 0;
    bool quiet = false;
    CsvOptions csvOptions;
};

// Returns the exit status; throws HostError.
int RunConvert(const ConvertOptions& options);

}  // namespace quorvane::host
