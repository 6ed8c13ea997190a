#pragma once
// Finds the HRG that the primary diagnosis leads to and rejects unusable primary diagnoses.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class DiagnosisCheck {
public:
    // Table "Core1" with trigger field "ICD".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Writes the trigger items, `DiagHRG` (when absent), `HRG_ERROR` and the UZ01-UZ04/UZ15 errors.
    // False when unprepared or without a diagnosis.
    bool Apply(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const TriggerValueMap* triggers_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
