#include "modes/nac/nacunbundledstage.h"

#include <iterator>
#include <string_view>

#include "modes/common/stagesupport.h"
#include "modes/common/unbundledsupport.h"

namespace quorvane {

namespace {

// In the order they are tried; only the first family that matches a code counts.
constexpr const char* kFamilyTables[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                         "URadiot1", "URadiot2", "Urehab", "URenal"};

}  // namespace

bool NACUnbundledStage::Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic,
                                const ReferenceData& data) {
    approachSite_ = &approachSite;
    deleteLogic_ = &deleteLogic;
    familiesFound_ = families_.Prepare(data, kFamilyTables, std::size(kFamilyTables));
    if (!familiesFound_) return false;
    specialty_ = data.FindTriggers("USPC2", "TRETSPEF");
    return specialty_ != nullptr;
}

bool NACUnbundledStage::ApplyProcedures(ItemRecord& record) const {
    if (!familiesFound_) return false;
    TextList& procedures = record.Array(item::Procedure);
    if (procedures.empty()) return true;
    record.SetItem(item::GateTriggerField, "Procedure");
    bool ok = true;
    for (std::size_t i = 0; i < procedures.size(); ++i) {
        // Codes blanked by the combination step or by an earlier match are passed over.
        if (procedures[i].empty()) continue;
        SetTriggerPos(record, i);
        for (const UnbundledFamilies::Entry& family : families_.Find(procedures[i])) {
            const OutcomeRef match = MatchGroups(*approachSite_, record, family.groups, procedures[i], false,
                                                 Stage::Unbundled, item::UnbundledHRG);
            if (!match) continue;
            if (!RecordUnbundledMatch(record, procedures, i, match, family.withRehabilitationDays, true, *deleteLogic_))
                ok = false;
            break;
        }
    }
    return ok;
}

void NACUnbundledStage::ApplySpecialty(ItemRecord& record) const {
    const std::string_view days = DayCount(record, item::SPCDAYS);
    if (specialty_ == nullptr) return;
    const std::string& specialty = record.Item(item::TRETSPEF);
    const OutcomeRef match =
        MatchTrigger(*approachSite_, record, *specialty_, specialty, false, Stage::SPC, item::UnbundledHRG);
    if (match && match.outcome->output != kNoHrg)
        ExplainAppended(record, Stage::SPC, item::UnbundledHRG, AppendWithDays(record, match.outcome->output, days),
                        match, specialty);
}

}  // namespace quorvane
