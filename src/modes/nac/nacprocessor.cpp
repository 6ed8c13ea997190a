#include "modes/nac/nacprocessor.h"

#include <string_view>

#include "base/uppercase.h"
#include "modes/common/stagesupport.h"

namespace quorvane {
bool NACProcessor::Prepare(const ReferenceData& data) {
    validator_.reset();
    deleteLogic_ = CodeDeleteLogic{};
    approachSite_.clear();
    combinationStep_ = CombinationStep{};
    unbundled_ = NACUnbundledStage{};
    procedureCheck_ = ProcedureCheck{};
    coreHrg_ = NACCoreHrgStage{};
    alternatives_ = nullptr;
    data_ = nullptr;
    fields_.Clear();

    validator_ = std::make_unique<EpisodeValidator>(data.validationLists);
    for (const char* item : {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT"}) validator_->AddField(item, item, false);
    validator_->AddField("Procedure", "OPCS", true);

    if (!deleteLogic_.Prepare(data)) return false;
    if (!LoadApproachSite(data, approachSite_)) return false;
    if (!combinationStep_.Prepare(approachSite_, deleteLogic_, data)) return false;
    if (!unbundled_.Prepare(approachSite_, deleteLogic_, data)) return false;
    if (!procedureCheck_.Prepare(approachSite_, data)) return false;
    if (!coreHrg_.Prepare(approachSite_, data)) return false;
    alternatives_ = data.FindTriggers("Core6", "MAINSPEF");
    if (alternatives_ == nullptr) return false;

    data_ = &data;
    fields_.inputEpisode = {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"};
    fields_.outputEpisode = {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"};
    return true;
}

bool NACProcessor::GroupSpell(Spell& spell) const {
    spell.success = false;
    if (validator_ == nullptr) {
        spell.AddError(MakeError("PLUGIN", "NAC Processor has not been initalised", MessageCode::CustomText,
                                 ErrorSection::Episode));
        return false;
    }
    if (spell.episodes.empty()) return true;
    bool outcome = true;
    for (Episode& episode : spell.episodes) GroupEpisode(episode, outcome);
    spell.success = outcome;
    return true;
}

void NACProcessor::GroupEpisode(Episode& episode, bool& spellOutcome) const {
    episode.success = false;
    const bool valid = PrepareAndValidate(episode);
    episode.Array(item::ProcedureOld) = episode.Array(item::Procedure);
    episode.SetItem(item::EpiDur, "0");
    combinationStep_.Apply(episode);
    // After a Prepare that failed part-way the attendance cannot be grouped.
    const bool unbundledOk = unbundled_.ApplyProcedures(episode) && data_ != nullptr;
    unbundled_.ApplySpecialty(episode);
    procedureCheck_.Apply(episode);
    coreHrg_.Apply(episode);
    DeriveAlternativeHrg(episode);
    if (!valid || !unbundledOk) {
        episode.SetItem(item::HRG, kErrorHrg);
        episode.SetItem(item::GroupingMethodFlag, "U");
        spellOutcome = false;
    }
    if (episode.Item(item::HRG) == kErrorHrg) episode.Item(item::ALT_HRG).clear();
    if (episode.errors.empty())
        episode.success = true;
    else
        spellOutcome = false;
}

bool NACProcessor::PrepareAndValidate(Episode& episode) const {
    episode.Array(item::Diagnosis);
    episode.Array(item::DiagnosisCC);
    ToUpperEach(episode.Array(item::Procedure));
    return validator_->Validate(episode);
}

void NACProcessor::DeriveAlternativeHrg(Episode& episode) const {
    // The attendance leaves with its codes as received, plus the combined codes the unbundling kept.
    episode.Array(item::Procedure) = episode.Array(item::ProcedureOld);
    std::string& alternative = episode.Item(item::ALT_HRG);
    alternative.clear();
    if (!episode.errors.empty() || alternatives_ == nullptr) return;
    const OutcomeRef match = MatchTrigger(approachSite_, episode, *alternatives_, episode.Item(item::MAINSPEF), false);
    if (match && match.outcome->output != kErrorHrg) alternative = match.outcome->output;
}

}  // namespace quorvane
