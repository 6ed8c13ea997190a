#include "modes/nac/nacprocessor.h"

#include <string_view>

#include "base/uppercase.h"
#include "modes/common/stagesupport.h"

namespace quorvane {
namespace {

constexpr DeclaredField kEpisodeFields[] = {
    {"Age", "Age", false},           {"SEX", "SEX", false},           {"MAINSPEF", "MAINSPEF", false},
    {"TRETSPEF", "TRETSPEF", false}, {"FIRSTATT", "FIRSTATT", false}, {"Procedure", "OPCS", true},
};

}  // namespace

bool NACProcessor::PrepareState(const ReferenceData& data) {
    NACState& p = prepared_;
    p.validator = std::make_unique<EpisodeValidator>(data.validationLists, kEpisodeFields);

    if (!p.deleteLogic.Prepare(data)) return false;
    if (!LoadApproachSite(data, p.approachSite)) return false;
    if (!p.combinationStep.Prepare(p.approachSite, p.deleteLogic, data)) return false;
    if (!p.unbundled.Prepare(p.approachSite, p.deleteLogic, data)) return false;
    if (!p.procedureCheck.Prepare(p.approachSite, data)) return false;
    if (!p.coreHrg.Prepare(p.approachSite, data)) return false;
    p.alternatives = data.FindTriggers("Core6", "MAINSPEF");
    if (p.alternatives == nullptr) return false;

    p.data = &data;
    fields_.inputEpisode = {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"};
    fields_.outputEpisode = {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"};
    return true;
}

bool NACProcessor::GroupSpell(Spell& spell) const {
    spell.success = false;
    if (prepared_.validator == nullptr) {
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
    prepared_.combinationStep.Apply(episode);
    // After a Prepare that failed part-way the attendance cannot be grouped.
    const bool unbundledOk = prepared_.unbundled.ApplyProcedures(episode) && prepared_.data != nullptr;
    prepared_.unbundled.ApplySpecialty(episode);
    prepared_.procedureCheck.Apply(episode);
    prepared_.coreHrg.Apply(episode);
    DeriveAlternativeHrg(episode);
    if (!valid || !unbundledOk) {
        episode.SetItem(item::HRG, kErrorHrg);
        Explain(episode, Stage::Ungroupable, item::HRG, kErrorHrg);
        episode.SetItem(item::GroupingMethodFlag, "U");
        Explain(episode, Stage::Ungroupable, item::GroupingMethodFlag, "U");
        spellOutcome = false;
    }
    if (episode.Item(item::HRG) == kErrorHrg) {
        if (std::string& alternative = episode.Item(item::ALT_HRG); !alternative.empty()) {
            alternative.clear();
            Explain(episode, Stage::Ungroupable, item::ALT_HRG, alternative);
        }
    }
    if (episode.errors.empty())
        episode.success = true;
    else
        spellOutcome = false;
}

bool NACProcessor::PrepareAndValidate(Episode& episode) const {
    episode.Array(item::Diagnosis);
    episode.Array(item::DiagnosisCC);
    ToUpperEach(episode.Array(item::Procedure));
    return prepared_.validator->Validate(episode);
}

void NACProcessor::DeriveAlternativeHrg(Episode& episode) const {
    // The attendance leaves with its codes as received, plus the combined codes the unbundling kept.
    episode.Array(item::Procedure) = episode.Array(item::ProcedureOld);
    std::string& alternative = episode.Item(item::ALT_HRG);
    alternative.clear();
    if (!episode.errors.empty() || prepared_.alternatives == nullptr) return;
    const std::string& specialty = episode.Item(item::MAINSPEF);
    const OutcomeRef match = MatchTrigger(prepared_.approachSite, episode, *prepared_.alternatives, specialty, false,
                                          Stage::AlternativeHRG, item::ALT_HRG);
    if (match && match.outcome->output != kErrorHrg) {
        alternative = match.outcome->output;
        ExplainMatch(episode, Stage::AlternativeHRG, item::ALT_HRG, alternative, match, specialty);
    }
}

}  // namespace quorvane
