#pragma once
// The HRG of one paediatric critical care day, from its dominant activity code.

#include <cstddef>

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct PCCTables {
    const ApproachSiteLists* approachSite = nullptr;
    const CodeList* hierarchy = nullptr;
    const TriggerValueMap* activityTable = nullptr;
    const TriggerValueMap* hrgTable = nullptr;
};

// Consecutive days, up to the current one, grouped "XB06Z" from "52" and from "53".
struct LongStayRuns {
    size_t run52 = 0;
    size_t run53 = 0;
};

// Writes "DomCC" and "HRG" when a dominant code is found; past 90 days of a run the run's code
// is re-coded and the day grouped again. All tables must be present.
void DerivePCCHRG(const PCCTables& tables, Episode& episode, LongStayRuns& runs);

}  // namespace quorvane
