#include "modes/em/emprocessor.h"

#include <boost/container/small_vector.hpp>

#include <string>
#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {
namespace {

constexpr const char* kTable = "EM";
// Stand-ins for an attendance that lists only treatments, or only investigations.
constexpr const char* kNoInvestigation = "24";
constexpr const char* kNoTreatment = "99";

// "I <investigation>+T <treatment>", built on the stack for the usual short codes.
class PairingKey {
public:
    void Start(std::string_view investigation) {
        text_.clear();
        Append("I ");
        Append(investigation);
        Append("+T ");
        stem_ = text_.size();
    }
    std::string_view With(std::string_view treatment) {
        text_.resize(stem_);
        Append(treatment);
        return {text_.data(), text_.size()};
    }

private:
    void Append(std::string_view part) { text_.insert(text_.end(), part.begin(), part.end()); }

    boost::container::small_vector<char, 32> text_;
    size_t stem_ = 0;
};

constexpr DeclaredField kEpisodeFields[] = {
    {"Invest", "Invest", true},
    {"Treat", "Treat", true},
    {"Age", "Age", false},
    {"AEPatGroup", "AEPatGroup", true},
};

}  // namespace

bool EMProcessor::PrepareState(const ReferenceData& data) {
    EMState& p = prepared_;
    p.combinations = data.FindTriggers(kTable, "Combination");
    if (p.combinations == nullptr) return false;
    if (!LoadApproachSite(data, p.approachSite)) return false;
    p.patientGroups = data.FindTriggers(kTable, "AEPatGroup");
    if (p.patientGroups == nullptr) return false;

    fields_.inputEpisode = {"Age", "AEPatGroup", "Invest", "Treat"};
    fields_.outputEpisode = {"HRG"};

    p.validator = std::make_unique<EpisodeValidator>(data.validationLists, kEpisodeFields);
    return true;
}

bool EMProcessor::GroupSpell(Spell& spell) const {
    bool outcome = true;
    for (Episode& episode : spell.episodes) {
        if (PrepareAndValidate(episode)) {
            ChooseFromPairings(episode);
            ApplyPatientGroup(episode);
        }
        std::string& hrg = episode.Item(item::HRG);
        if (hrg.empty() || !episode.errors.empty()) {
            hrg = kErrorHrg;
            Explain(episode, Stage::Ungroupable, item::HRG, hrg);
            outcome = false;
        } else {
            episode.success = true;
        }
    }
    spell.success = outcome;
    return true;
}

// Without a validator (never prepared) nothing counts as valid, so the attendance ends ungrouped.
bool EMProcessor::PrepareAndValidate(Episode& episode) const {
    TextList& invest = episode.Array(item::Invest);
    TextList& treat = episode.Array(item::Treat);
    if (invest.empty() && treat.empty()) {
        episode.AddError(MakeIndexedError("Invest", "", 0, MessageCode::Blank, ErrorSection::Episode));
        episode.AddError(MakeIndexedError("Treat", "", 0, MessageCode::Blank, ErrorSection::Episode));
    }
    if (invest.empty() && !treat.empty()) {
        invest.assign(1, kNoInvestigation);
        ExplainAppended(episode, Stage::Validation, item::Invest, invest);
    }
    if (!invest.empty() && treat.empty()) {
        treat.assign(1, kNoTreatment);
        ExplainAppended(episode, Stage::Validation, item::Treat, treat);
    }
    return prepared_.validator != nullptr && prepared_.validator->Validate(episode);
}

void EMProcessor::ChooseFromPairings(Episode& episode) const {
    std::string& hrg = episode.Item(item::HRG);
    if (prepared_.combinations == nullptr) return;
    const TextList& invest = episode.Array(item::Invest);
    const TextList& treat = episode.Array(item::Treat);
    // One key buffer for all pairings: the investigation part is written once per investigation.
    PairingKey key;
    for (const std::string& investigation : invest) {
        key.Start(investigation);
        for (const std::string& treatment : treat) {
            const std::string_view pairing = key.With(treatment);
            const OutcomeRef found = MatchTrigger(prepared_.approachSite, episode, *prepared_.combinations, pairing,
                                                  false, Stage::Pairing, item::HRG);
            if (!found) continue;
            const std::string& output = found.outcome->output;
            // Byte-wise: among equal HRGs the earliest pairing stays recorded.
            if (hrg.empty() || output.compare(hrg) < 0) {
                hrg = output;
                ExplainMatch(episode, Stage::Pairing, item::HRG, output, found, pairing);
                episode.SetItem(item::PINV, investigation);
                episode.SetItem(item::PTRE, treatment);
            }
        }
    }
}

void EMProcessor::ApplyPatientGroup(Episode& episode) const {
    if (!episode.errors.empty() || episode.Item(item::HRG).empty() || prepared_.patientGroups == nullptr) return;
    const std::string& patientGroup = episode.Item(item::AEPatGroup);
    const OutcomeRef found = MatchTrigger(prepared_.approachSite, episode, *prepared_.patientGroups, patientGroup,
                                          false, Stage::PatientGroup, item::HRG);
    if (found && found.outcome->output != kErrorHrg) {
        episode.SetItem(item::HRG, found.outcome->output);
        ExplainMatch(episode, Stage::PatientGroup, item::HRG, found.outcome->output, found, patientGroup);
    }
}

}  // namespace quorvane
