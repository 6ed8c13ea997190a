#include "modes/apc/burnsstage.h"

#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {

bool BurnsStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    burnsGroups_ = data.FindGroups("Core7", "Default", "0");
    refinements_ = data.FindTriggers("Core3", "HRG6");
    prepared_ = burnsGroups_ != nullptr && refinements_ != nullptr;
    return prepared_;
}

bool BurnsStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const OutcomeRef match = FindOutcome(*approachSite_, record, *burnsGroups_, false);
    if (!match) return false;
    const RuleOutcome& outcome = *match.outcome;
    record.SetItem(item::BurnHRG, outcome.output);
    if (IsErrorHrg(outcome.output)) {
        const MessageCode message = ErrorCodeMessage(outcome.errorCode, {MessageCode::UZ15});
        if (message != MessageCode::None) record.AddError(MakeError("Diagnosis", "", message, ErrorSection::Episode));
        return true;
    }
    // For an ordinary HRG the error code column names the entry that refines it.
    const OutcomeRef refined = MatchTrigger(*approachSite_, record, *refinements_, outcome.errorCode, false);
    if (refined) record.SetItem(item::BurnHRG, refined.outcome->output);
    return true;
}

}  // namespace quorvane
