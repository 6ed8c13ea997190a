#include "modes/apc/unbundledstage.h"

#include <string>
#include <string_view>

#include "modes/apc/stagesupport.h"
#include "modes/apc/unbundledsupport.h"

namespace quorvane {

namespace {

constexpr std::string_view kErrorHrg = "UZ01Z";
constexpr const char* kFirstFamilies[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad"};
constexpr const char* kSecondFamilies[] = {"URadiot1", "URadiot2", "Urehab", "URenal"};
constexpr std::string_view kRehabilitation = "Urehab";

}  // namespace

template <std::size_t N>
bool UnbundledStage::TakeFamilies(const ReferenceData& data, const char* const (&names)[N],
                                  std::array<Family, N>& families) {
    for (std::size_t i = 0; i < N; ++i) {
        families[i].triggers = data.FindTriggers(names[i], "OPCS");
        if (families[i].triggers == nullptr) return false;
        families[i].withRehabilitationDays = names[i] == kRehabilitation;
    }
    return true;
}

bool UnbundledStage::Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic,
                             const ReferenceData& data) {
    approachSite_ = &approachSite;
    deleteLogic_ = &deleteLogic;
    if (!TakeFamilies(data, kFirstFamilies, firstFamilies_)) return false;
    if (data.triggers.find("UNPCC") != data.triggers.end()) {
        specialty_ = data.FindTriggers("UNPCC", "TRETSPEF");
        if (specialty_ == nullptr) return false;
    }
    if (!TakeFamilies(data, kSecondFamilies, secondFamilies_)) return false;
    prepared_ = true;
    return true;
}

bool UnbundledStage::RecordMatch(ItemRecord& record, TextList& procedures, std::size_t position, const Family& family,
                                 const OutcomeRef& match, bool firstFamily) const {
    const RuleOutcome& outcome = *match.outcome;
    const std::string code = procedures[position];
    bool grouped = true;
    if (outcome.output == kErrorHrg) {
        grouped = false;
        record.Array("UnbundledHRG").emplace_back(kErrorHrg);
        const MessageCode error = !firstFamily                  ? MessageCode::None
                                  : outcome.errorCode == "UZ05" ? MessageCode::UZ05
                                  : outcome.errorCode == "UZ06" ? MessageCode::UZ06
                                                                : MessageCode::None;
        if (error != MessageCode::None)
            record.AddError(
                MakeIndexedError("Procedure", code, static_cast<int32_t>(position), error, ErrorSection::Episode));
    } else if (family.withRehabilitationDays) {
        AppendWithDays(record, outcome.output, DayCount(record, "REHABILITATIONDAYS"));
    } else {
        record.Array("UnbundledHRG").push_back(outcome.output);
    }
    // A combined code ("a+b") is kept where the final HRG's rules can still see it.
    if (code.find('+') != std::string::npos) record.Array("ProcedureOld").push_back(code);
    deleteLogic_->DeleteCovered(position, match, procedures);
    return grouped;
}

bool UnbundledStage::MatchSpecialty(ItemRecord& record) const {
    if (specialty_ == nullptr) return true;
    const OutcomeRef match = MatchTrigger(*approachSite_, record, *specialty_, record.Item("TRETSPEF"), false);
    if (!match) return true;
    record.Array("UnbundledHRG").push_back(match.outcome->output);
    return match.outcome->output != kErrorHrg;
}

bool UnbundledStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    bool grouped = true;
    TextList& procedures = record.Array("Procedure");
    record.Item("GateTriggerField") = "Procedure";
    // The specialty is looked up once, after the first families of the first procedure.
    bool specialtyPending = true;
    for (std::size_t position = 0; position < procedures.size(); ++position) {
        if (procedures[position].empty()) continue;
        SetTriggerPos(record, position);
        for (const Family& family : firstFamilies_) {
            if (const OutcomeRef match =
                    MatchTrigger(*approachSite_, record, *family.triggers, procedures[position], false)) {
                grouped = RecordMatch(record, procedures, position, family, match, true) && grouped;
                break;
            }
        }
        if (specialtyPending) {
            grouped = MatchSpecialty(record) && grouped;
            specialtyPending = false;
        }
        for (const Family& family : secondFamilies_) {
            if (const OutcomeRef match =
                    MatchTrigger(*approachSite_, record, *family.triggers, procedures[position], false)) {
                grouped = RecordMatch(record, procedures, position, family, match, false) && grouped;
                break;
            }
        }
    }
    if (specialtyPending) grouped = MatchSpecialty(record) && grouped;
    return grouped;
}

}  // namespace quorvane
