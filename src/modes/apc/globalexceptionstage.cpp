#include "modes/apc/globalexceptionstage.h"

#include "modes/common/stagesupport.h"

namespace quorvane {

bool GlobalExceptionStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    groups_ = data.FindGroups("Core5", "Default", "0");
    prepared_ = groups_ != nullptr;
    return prepared_;
}

bool GlobalExceptionStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const OutcomeRef match = FindOutcome(*approachSite_, record, *groups_, false);
    if (!match) return false;
    if (IsErrorHrg(match.outcome->output))
        record.AddError(MakeError("EPISODE", "Global exception grouped to chaper U", MessageCode::CustomText,
                                  ErrorSection::Episode));
    record.SetItem(item::ExceptHRG, match.outcome->output);
    return true;
}

}  // namespace quorvane
