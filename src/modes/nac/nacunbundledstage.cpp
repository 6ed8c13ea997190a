#include "modes/nac/nacunbundledstage.h"

#include <string_view>

#include "modes/apc/stagesupport.h"
#include "modes/apc/unbundledsupport.h"

namespace quorvane {
namespace {

// In the order they are tried; only the first family that matches a code counts.
constexpr const char* kFamilyTables[] = {"Uassess", "UChem1",   "UChem2", "UDrugs", "URad",
                                         "URadiot1", "URadiot2", "Urehab", "URenal"};
constexpr std::size_t kRehabilitation = 7;
constexpr std::string_view kErrorHrg = "UZ01Z";

}  // namespace

bool NACUnbundledStage::Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic,
                                const ReferenceData& data) {
    static_assert(std::size(kFamilyTables) == kFamilies);
    approachSite_ = &approachSite;
    deleteLogic_ = &deleteLogic;
    for (std::size_t f = 0; f < kFamilies; ++f) {
        families_[f] = data.FindTriggers(kFamilyTables[f], "OPCS");
        if (families_[f] == nullptr) return false;
    }
    familiesFound_ = true;
    specialty_ = data.FindTriggers("USPC2", "TRETSPEF");
    return specialty_ != nullptr;
}

bool NACUnbundledStage::ApplyProcedures(ItemRecord& record) const {
    if (!familiesFound_) return false;
    TextList& procedures = record.Array("Procedure");
    if (procedures.empty()) return true;
    record.Item("GateTriggerField") = "Procedure";
    bool ok = true;
    for (std::size_t i = 0; i < procedures.size(); ++i) {
        // Codes blanked by the combination step or by an earlier match are passed over.
        if (procedures[i].empty()) continue;
        SetTriggerPos(record, i);
        for (std::size_t f = 0; f < kFamilies; ++f) {
            const OutcomeRef match = MatchTrigger(*approachSite_, record, *families_[f], procedures[i], false);
            if (!match) continue;
            ok = RecordMatch(record, procedures, i, f, match) && ok;
            break;
        }
    }
    return ok;
}

bool NACUnbundledStage::RecordMatch(ItemRecord& record, TextList& procedures, std::size_t position,
                                    std::size_t family, const OutcomeRef& match) const {
    const RuleOutcome& outcome = *match.outcome;
    const std::string& code = procedures[position];
    const bool usable = outcome.output != kErrorHrg;
    if (!usable) {
        const auto index = static_cast<int32_t>(position);
        if (outcome.errorCode == "UZ05")
            record.AddError(MakeIndexedError("Procedure", code, index, MessageCode::UZ05, ErrorSection::Episode));
        else if (outcome.errorCode == "UZ06")
            record.AddError(MakeIndexedError("Procedure", code, index, MessageCode::UZ06, ErrorSection::Episode));
        record.Array("UnbundledHRG").emplace_back(kErrorHrg);
    } else if (family == kRehabilitation) {
        AppendWithDays(record, outcome.output, DayCount(record, "REHABILITATIONDAYS"));
    } else {
        record.Array("UnbundledHRG").push_back(outcome.output);
    }
    // A combined code is kept with the codes as received.
    if (code.find('+') != std::string::npos) record.Array("ProcedureOld").push_back(code);
    deleteLogic_->DeleteCovered(position, match, procedures);
    return usable;
}

void NACUnbundledStage::ApplySpecialty(ItemRecord& record) const {
    const std::string_view days = DayCount(record, "SPCDAYS");
    if (specialty_ == nullptr) return;
    const OutcomeRef match = MatchTrigger(*approachSite_, record, *specialty_, record.Item("TRETSPEF"), false);
    if (match && match.outcome->output != "UZ99") AppendWithDays(record, match.outcome->output, days);
}

}  // namespace quorvane
