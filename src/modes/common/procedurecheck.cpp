#include "modes/common/procedurecheck.h"

#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {

bool ProcedureCheck::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    triggers_ = data.FindTriggers("Core1", "OPCS");
    hierarchy_ = data.FindList("ProcHier");
    prepared_ = triggers_ != nullptr && hierarchy_ != nullptr;
    return prepared_;
}

bool ProcedureCheck::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    TextList& procedures = record.Array(item::Procedure);
    const std::size_t dominant = HighestRanked(procedures, *hierarchy_).position;
    if (dominant == procedures.size()) return false;

    const std::string& code = procedures[dominant];
    record.SetItem(item::DGVP, code);
    Explain(record, Stage::ProcedureCheck, item::DGVP, code);
    SetTrigger(record, "Procedure", dominant);
    // The dominant-procedure variant: the rules' "Procedure" conditions pass over the trigger itself.
    const OutcomeRef match =
        MatchTrigger(*approachSite_, record, *triggers_, code, true, Stage::ProcedureCheck, item::ProcHRG);
    if (!match) return false;
    record.SetItem(item::ProcHRG, match.outcome->output);
    ExplainMatch(record, Stage::ProcedureCheck, item::ProcHRG, match.outcome->output, match, code);
    const MessageCode message = ErrorCodeMessage(match.outcome->errorCode, {MessageCode::UZ05, MessageCode::UZ06});
    if (message != MessageCode::None)
        record.AddError(
            MakeIndexedError("Procedure", code, static_cast<int32_t>(dominant), message, ErrorSection::Episode));
    return true;
}

}  // namespace quorvane
