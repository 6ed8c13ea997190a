#pragma once
// Chooses the dominant procedure by the procedure hierarchy and finds the HRG it leads to.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class ProcedureCheck {
public:
    // Table "Core1" with trigger field "OPCS", list "ProcHier".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Writes `DGVP`, the trigger items and `ProcHRG`, and the UZ05/UZ06 errors. True when an outcome was
    // found for the dominant procedure.
    bool Apply(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const TriggerValueMap* triggers_ = nullptr;
    const CodeList* hierarchy_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
