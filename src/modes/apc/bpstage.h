#pragma once
// Collects into `BP` the codes that table "ABP1" gives for the record's final HRG.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class BpStage {
public:
    // Table "ABP1" with trigger field "HRG7".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // False only when unprepared.
    bool Apply(ItemRecord& record) const { return Run(record, false); }
    // The same with the rules seeing the procedures as received ("ProcedureOld") rather than as the
    // stages left them; the record's "Procedure" is as before afterwards.
    bool ApplyOnReceived(ItemRecord& record) const { return Run(record, true); }

private:
    bool Run(ItemRecord& record, bool onReceived) const;

    const ApproachSiteLists* approachSite_ = nullptr;
    const TriggerValueMap* triggers_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
