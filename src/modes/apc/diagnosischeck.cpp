#include "modes/apc/diagnosischeck.h"

#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {
bool DiagnosisCheck::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    triggers_ = data.FindTriggers("Core1", "ICD");
    prepared_ = triggers_ != nullptr;
    return prepared_;
}

bool DiagnosisCheck::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const TextList& diagnoses = record.Array(item::Diagnosis);
    if (diagnoses.empty()) return false;
    const std::string& primary = diagnoses.front();
    SetTrigger(record, "Diagnosis", 0);
    const OutcomeRef match =
        MatchTrigger(*approachSite_, record, *triggers_, primary, false, Stage::DiagnosisCheck, item::DiagHRG);
    if (!match) return true;
    const RuleOutcome& outcome = *match.outcome;
    if (!record.HasItem(item::DiagHRG)) {
        record.SetItem(item::DiagHRG, outcome.output);
        ExplainMatch(record, Stage::DiagnosisCheck, item::DiagHRG, outcome.output, match, primary);
    }
    if (IsErrorHrg(outcome.output)) {
        record.SetItem(item::HRG_ERROR, outcome.errorCode);
        // The error codes that reject a primary diagnosis; any other raises nothing.
        const MessageCode message = ErrorCodeMessage(
            outcome.errorCode,
            {MessageCode::UZ01, MessageCode::UZ02, MessageCode::UZ03, MessageCode::UZ04, MessageCode::UZ15});
        if (message != MessageCode::None)
            record.AddError(MakeIndexedError("Diagnosis", primary, 0, message, ErrorSection::Episode));
    }
    return true;
}

}  // namespace quorvane
