#pragma once
// Burns route: an HRG from the burns rules, refined through the HRG the first outcome names.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class BurnsStage {
public:
    // Table "Core7", trigger field "Default", value "0"; table "Core3" with trigger field "HRG6".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Writes `BurnHRG` and the UZ15 error. True when a burns outcome held.
    bool Apply(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const GateGroups* burnsGroups_ = nullptr;
    const TriggerValueMap* refinements_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
