#pragma once
// Global exception route: an HRG from rules that hold whatever the trigger.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class GlobalExceptionStage {
public:
    // Table "Core5", trigger field "Default", value "0".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Writes `ExceptHRG`, and an error when it is an error HRG. True when an outcome held.
    bool Apply(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const GateGroups* groups_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
