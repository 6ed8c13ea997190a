#pragma once
// The texts of `quorvane compare` beside its page: transitions.csv, and the totals on standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "quorvane/compare/reportpage.h"
#include "quorvane/compare/versioncomparison.h"

namespace quorvane::host {

// The header Group,Level,FromHRG,ToHRG,Count, then one row per transition in the order given.
std::string TransitionsCsv(const std::vector<Transition>& transitions);

// The lines compared and how fast, the totals per mode, and the lines not compared, with the first of them.
void PrintTotals(std::FILE* out, const VersionComparison& comparison, const ReportFacts& facts, double seconds);

}  // namespace quorvane::host
