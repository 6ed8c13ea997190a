#pragma once
// The command-line options of the flat-file convention, shared by `group` and `convert`.

#include <CLI/CLI.hpp>

#include "quorvane/flatfile/csvoptions.h"

namespace quorvane::host {

void AddCsvOptions(CLI::App& command, CsvOptions& options);

}  // namespace quorvane::host
