#include "modes/apc/unbundledstage.h"

#include <iterator>
#include <string>
#include <string_view>

#include "modes/common/stagesupport.h"
#include "modes/common/unbundledsupport.h"

namespace quorvane {

namespace {

constexpr const char* kFirstFamilies[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad"};
constexpr const char* kSecondFamilies[] = {"URadiot1", "URadiot2", "Urehab", "URenal"};

}  // namespace

bool UnbundledStage::Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic,
                             const ReferenceData& data) {
    approachSite_ = &approachSite;
    deleteLogic_ = &deleteLogic;
    if (!firstFamilies_.Prepare(data, kFirstFamilies, std::size(kFirstFamilies))) return false;
    if (data.triggers.find("UNPCC") != data.triggers.end()) {
        specialty_ = data.FindTriggers("UNPCC", "TRETSPEF");
        if (specialty_ == nullptr) return false;
    }
    if (!secondFamilies_.Prepare(data, kSecondFamilies, std::size(kSecondFamilies))) return false;
    prepared_ = true;
    return true;
}

bool UnbundledStage::MatchSpecialty(ItemRecord& record) const {
    if (specialty_ == nullptr) return true;
    const std::string& specialty = record.Item(item::TRETSPEF);
    const OutcomeRef match =
        MatchTrigger(*approachSite_, record, *specialty_, specialty, false, Stage::Unbundled, item::UnbundledHRG);
    if (!match) return true;
    TextList& entries = record.Array(item::UnbundledHRG);
    entries.push_back(match.outcome->output);
    ExplainAppended(record, Stage::Unbundled, item::UnbundledHRG, entries, match, specialty);
    return match.outcome->output != kErrorHrg;
}

bool UnbundledStage::MatchFamilies(ItemRecord& record, TextList& procedures, std::size_t position,
                                   const UnbundledFamilies& families, bool reportCodingErrors) const {
    for (const UnbundledFamilies::Entry& family : families.Find(procedures[position])) {
        const OutcomeRef match = MatchGroups(*approachSite_, record, family.groups, procedures[position], false,
                                             Stage::Unbundled, item::UnbundledHRG);
        if (match)
            return RecordUnbundledMatch(record, procedures, position, match, family.withRehabilitationDays,
                                        reportCodingErrors, *deleteLogic_);
    }
    return true;
}

bool UnbundledStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    bool grouped = true;
    TextList& procedures = record.Array(item::Procedure);
    record.SetItem(item::GateTriggerField, "Procedure");
    // The specialty is looked up once, after the first families of the first procedure.
    bool specialtyPending = true;
    for (std::size_t position = 0; position < procedures.size(); ++position) {
        if (procedures[position].empty()) continue;
        SetTriggerPos(record, position);
        grouped = MatchFamilies(record, procedures, position, firstFamilies_, true) && grouped;
        if (specialtyPending) {
            grouped = MatchSpecialty(record) && grouped;
            specialtyPending = false;
        }
        grouped = MatchFamilies(record, procedures, position, secondFamilies_, false) && grouped;
    }
    if (specialtyPending) grouped = MatchSpecialty(record) && grouped;
    return grouped;
}

}  // namespace quorvane
