#pragma once
// A classification made by the benchmarks' generator on top of the sample, at a tenth of their size or
// so, enciphered and loaded once per test run.

#include "refdata/referencedata.h"

namespace quorvane::testing {

const ReferenceData& GeneratedReferenceData();

}  // namespace quorvane::testing
