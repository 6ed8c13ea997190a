#include "modes/apc/bpstage.h"

#include "modes/common/stagesupport.h"

namespace quorvane {

bool BpStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    triggers_ = data.FindTriggers("ABP1", "HRG7");
    prepared_ = triggers_ != nullptr;
    return prepared_;
}

bool BpStage::Run(ItemRecord& record, bool onReceived) const {
    if (!prepared_) return false;
    const std::string& hrg = record.Item(item::HRG);
    if (hrg.empty()) return true;
    // The trigger is the HRG itself, a single value rather than an array element.
    SetTrigger(record, "HRG7", 0);
    // Most HRGs have no entry, and then no rule reads the procedures: they are swapped only for one.
    const GateGroups* groups = triggers_->Find(hrg);
    if (groups == nullptr) return true;
    OutcomeRef match;
    if (onReceived) {
        TextList& procedures = record.Array(item::Procedure);
        // Only arrays of the same memory may swap.
        TextList grouped(procedures.get_allocator());
        grouped.swap(procedures);
        procedures = record.Array(item::ProcedureOld);
        match = MatchGroups(*approachSite_, record, groups, hrg, false, Stage::BP, item::BP);
        procedures.swap(grouped);
    } else {
        match = MatchGroups(*approachSite_, record, groups, hrg, false, Stage::BP, item::BP);
    }
    if (!match) return true;
    TextList& codes = record.Array(item::BP);
    codes.push_back(match.outcome->output);
    ExplainAppended(record, Stage::BP, item::BP, codes, match, hrg);
    return true;
}

}  // namespace quorvane
