#pragma once
// Replaces a procedure code by its combination code when the code's combination rule holds.

#include <cstddef>
#include <vector>

#include "model/records.h"
#include "modes/common/codedeletelogic.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class CombinationStep {
public:
    // Needs the lists "Approach" and "Site"; keeps the combination table and the two collaborators.
    bool Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic, const ReferenceData& data);

    // Rewrites `Procedure` in place; the codes a combination absorbs are blanked. False when unprepared.
    bool Apply(ItemRecord& record) const;

private:
    // Blanks what `outcome`'s rule covers and puts its code at `position`; the positions blanked.
    MarkSet Combine(TextList& procedures, std::size_t position, const RuleOutcome& outcome) const;
    // The same for an explained call, which also says which rule held, or which failed first.
    [[gnu::cold]] void CombineExplained(ItemRecord& record, TextList& procedures, std::size_t position,
                                        const std::vector<RuleOutcome>& outcomes) const;

    const ApproachSiteLists* approachSite_ = nullptr;
    const CodeDeleteLogic* deleteLogic_ = nullptr;
    const CombinationTable* combination_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
