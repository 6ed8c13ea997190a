#pragma once
// The specialist palliative care unbundled HRG, from the treatment specialty, with its day count.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class SpcStage {
public:
    // Tables "USPC1" (trigger field "TRETSPEF") and "USPC3" (trigger field "SPC").
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Appends at most one "HRG*days" entry to `UnbundledHRG`. False when unprepared.
    bool Apply(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const TriggerValueMap* bySpecialty_ = nullptr;
    const TriggerValueMap* fallback_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
