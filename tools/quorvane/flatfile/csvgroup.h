#pragma once
// `quorvane group --format csv`: rows of episodes in, flat files of episodes, spells, unbundled
// HRGs, errors, rejected rows and HRG counts out, through the same pipeline as request lines.

#include <string>

#include "quorvane/groupcommand.h"

namespace quorvane::host {

// `folder` is the reference data folder text. Returns the exit status; throws HostError.
int RunCsvGroup(const GroupOptions& options, const std::string& folder, unsigned threads);

}  // namespace quorvane::host
