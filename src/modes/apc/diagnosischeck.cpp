#include "modes/apc/diagnosischeck.h"

#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {
namespace {

// The outcome error codes that reject a primary diagnosis; any other code raises nothing.
MessageCode DiagnosisMessage(std::string_view errorCode) {
    if (errorCode == "UZ01") return MessageCode::UZ01;
    if (errorCode == "UZ02") return MessageCode::UZ02;
    if (errorCode == "UZ03") return MessageCode::UZ03;
    if (errorCode == "UZ04") return MessageCode::UZ04;
    if (errorCode == "UZ15") return MessageCode::UZ15;
    return MessageCode::None;
}

}  // namespace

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
    if (BeginsWithU(outcome.output)) {
        record.SetItem(item::HRG_ERROR, outcome.errorCode);
        const MessageCode message = DiagnosisMessage(outcome.errorCode);
        if (message != MessageCode::None)
            record.AddError(MakeIndexedError("Diagnosis", primary, 0, message, ErrorSection::Episode));
    }
    return true;
}

}  // namespace quorvane
