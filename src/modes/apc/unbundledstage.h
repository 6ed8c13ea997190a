#pragma once
// Unbundled HRGs from the procedures and the treatment specialty; a procedure that yields one is
// blanked, with the codes its rules cover, so that it does not count again.

#include <cstddef>

#include "model/records.h"
#include "modes/common/codedeletelogic.h"
#include "modes/common/unbundledfamilies.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class UnbundledStage {
public:
    // The nine procedure tables with trigger field "OPCS"; table "UNPCC" with trigger field "TRETSPEF"
    // when the data has that table.
    bool Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic, const ReferenceData& data);

    // Appends to `UnbundledHRG`. False when unprepared or when an entry is the error HRG, which makes
    // the episode ungroupable.
    bool Apply(ItemRecord& record) const;

private:
    // The first family that matches the procedure at `position` records its entry; false for the error HRG.
    bool MatchFamilies(ItemRecord& record, TextList& procedures, std::size_t position,
                       const UnbundledFamilies& families, bool reportCodingErrors) const;
    // The treatment specialty's entry; false for the error HRG.
    bool MatchSpecialty(ItemRecord& record) const;

    const ApproachSiteLists* approachSite_ = nullptr;
    const CodeDeleteLogic* deleteLogic_ = nullptr;
    UnbundledFamilies firstFamilies_;
    const TriggerValueMap* specialty_ = nullptr;  // null when the data has no table "UNPCC"
    UnbundledFamilies secondFamilies_;
    bool prepared_ = false;
};

}  // namespace quorvane
