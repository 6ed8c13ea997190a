#pragma once
// Trauma route: an HRG from the primary diagnosis, refined by the dominant trauma procedure.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class TraumaStage {
public:
    // Table "Core4" with trigger fields "ICD" and "OPCS", list "MTPH".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Writes `TraumaHRG`, `DomTraumaProcedure` and the trigger items. False when unprepared or without
    // a diagnosis.
    bool Apply(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const TriggerValueMap* diagnosisTriggers_ = nullptr;
    const TriggerValueMap* procedureTriggers_ = nullptr;
    const CodeList* procedureRanks_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
