#include "modes/nrd/renalprocessor.h"

#include <iterator>
#include <string_view>

#include "base/uppercase.h"
#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

// Blood-borne virus items, in the order the rules read them from RenalBBV.
constexpr ItemName kVirusItems[] = {item::HCV, item::HBV, item::HIV};

constexpr DeclaredField kEpisodeFields[] = {
    {"Age", "Age", false},
    {"RenalMod", "RenalMod", false},
    {"RenalSite", "RenalSite", false},
    {"RenalAccess", "RenalAccess", true},
    {"HCV", "RenalBBV", true},
    {"HBV", "RenalBBV", true},
    {"HIV", "RenalBBV", true},
};

}  // namespace

bool RenalProcessor::PrepareState(const ReferenceData& data) {
    if (!PrepareValidatorAndApproachSite(data, kEpisodeFields, prepared_)) return false;
    prepared_.hrgTable = data.FindTriggers("Renal", "RenalMod");
    if (prepared_.hrgTable == nullptr) return false;

    fields_.inputEpisode = {"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"};
    fields_.outputEpisode = {"HRG"};
    return true;
}

bool RenalProcessor::GroupSpell(Spell& spell) const {
    spell.success = false;
    // The HRG table is taken after the validator, so with it the mode is fully usable.
    if (prepared_.hrgTable == nullptr) {
        spell.AddError(MakeError("PLUGIN", "Renal Processor has not been initalised", MessageCode::CustomText,
                                 ErrorSection::Episode));
        return false;
    }
    bool outcome = !spell.episodes.empty();
    for (Episode& episode : spell.episodes) {
        episode.success = PrepareAndValidate(episode);
        TextList& viruses = episode.Array(item::RenalBBV);
        viruses.reserve(viruses.size() + std::size(kVirusItems));
        for (const ItemName& virus : kVirusItems) viruses.push_back(episode.Item(virus));
        ApplyHrgTable(episode);
        if (!episode.success) {
            episode.SetItem(item::HRG, kErrorHrg);
            Explain(episode, Stage::Ungroupable, item::HRG, kErrorHrg);
            outcome = false;
        }
    }
    spell.success = outcome;
    return true;
}

bool RenalProcessor::PrepareAndValidate(Episode& episode) const {
    episode.Item(item::RenalAccess);  // present from here on, empty when it was absent
    for (const ItemName& virus : kVirusItems) ToUpperInPlace(episode.Item(virus));
    return prepared_.validator->Validate(episode);
}

// Consulted even for an invalid record, so that UZ14 is reported next to the validation errors.
void RenalProcessor::ApplyHrgTable(Episode& episode) const {
    const std::string& modality = episode.Item(item::RenalMod);
    const OutcomeRef found =
        MatchTrigger(prepared_.approachSite, episode, *prepared_.hrgTable, modality, false, Stage::HRG, item::HRG);
    if (!found) return;
    const RuleOutcome& outcome = *found.outcome;
    if (IsErrorHrg(outcome.output)) {
        const MessageCode message = ErrorCodeMessage(outcome.errorCode, {MessageCode::UZ14});
        if (message != MessageCode::None) {
            episode.success = false;
            episode.AddError(MakeError("RenalMod", modality, message, ErrorSection::Episode));
        }
    } else if (episode.success) {
        episode.SetItem(item::HRG, outcome.output);
        ExplainMatch(episode, Stage::HRG, item::HRG, outcome.output, found, modality);
    }
}

}  // namespace quorvane
