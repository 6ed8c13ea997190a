#pragma once
// Unbundled HRGs of an attendance: one from each procedure code that a family table knows, and one from
// the treatment specialty. A procedure that yields one is blanked, with the codes its rules cover.

#include "model/records.h"
#include "modes/common/codedeletelogic.h"
#include "modes/common/unbundledfamilies.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class NACUnbundledStage {
public:
    // The nine family tables with trigger field "OPCS", then table "USPC2" with trigger field "TRETSPEF".
    // Stops at the first one missing.
    bool Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic, const ReferenceData& data);

    // Appends to `UnbundledHRG` and blanks the matched procedures. False when not every family was found,
    // or when an entry is the error HRG.
    bool ApplyProcedures(ItemRecord& record) const;

    // The treatment specialty's entry, with the `SPCDAYS` day count.
    void ApplySpecialty(ItemRecord& record) const;

private:
    const ApproachSiteLists* approachSite_ = nullptr;
    const CodeDeleteLogic* deleteLogic_ = nullptr;
    UnbundledFamilies families_;
    bool familiesFound_ = false;
    const TriggerValueMap* specialty_ = nullptr;
};

}  // namespace quorvane
