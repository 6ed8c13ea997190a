#pragma once
// Grouping requests in a realistic mix of the modes, one JSON text per line, every item valid for
// its mode: mostly admitted patient care spells, then outpatient, emergency, critical care and renal.

#include <ostream>

#include "generator/classification.h"
#include "generator/random.h"

namespace quorvane::generator {

void WriteRequests(std::ostream& out, long count, const ValueLists& valid, const CodePools& pools, Random& rng);

}  // namespace quorvane::generator
