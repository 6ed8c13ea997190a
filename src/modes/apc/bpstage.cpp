#include "modes/apc/bpstage.h"

#include "modes/apc/stagesupport.h"

namespace quorvane {

bool BpStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    triggers_ = data.FindTriggers("ABP1", "HRG7");
    prepared_ = triggers_ != nullptr;
    return prepared_;
}

bool BpStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const std::string& hrg = record.Item(item::HRG);
    if (hrg.empty()) return true;
    // The trigger is the HRG itself, a single value rather than an array element.
    SetTrigger(record, "HRG7", 0);
    if (const OutcomeRef match = MatchTrigger(*approachSite_, record, *triggers_, hrg, false))
        record.Array(item::BP).push_back(match.outcome->output);
    return true;
}

}  // namespace quorvane
