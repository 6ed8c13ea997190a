#include "modes/acc/accprocessor.h"

#include <iterator>
#include <string_view>

#include "modes/acc/accdaycount.h"
#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

// The trigger table's rules address these positions of "ACCDays", so the order is fixed.
constexpr ItemName kDayCounts[] = {item::BCSD, item::ACSD, item::BRSD, item::ARSD,  item::RSD,
                                   item::NSD,  item::DSD,  item::LSD,  item::CCL2D, item::CCL3D};

constexpr DeclaredField kEpisodeFields[] = {
    {"ACC_CCUF", "ACC_CCUF", false}, {"BCSD", "ACCDays", true},       {"ACSD", "ACCDays", true},
    {"BRSD", "ACCDays", true, "0"},  {"ARSD", "ACCDays", true, "0"},  {"RSD", "ACCDays", true},
    {"NSD", "ACCDays", true},        {"DSD", "ACCDays", true},        {"LSD", "ACCDays", true},
    {"CCL2D", "ACCDays", true, "0"}, {"CCL3D", "ACCDays", true, "0"},
};

}  // namespace

bool ACCProcessor::PrepareState(const ReferenceData& data) {
    if (!PrepareValidatorAndApproachSite(data, kEpisodeFields, prepared_)) return false;
    prepared_.hrgTable = data.FindTriggers("ACC1", "ACC_CCUF");
    if (prepared_.hrgTable == nullptr) return false;
    fields_.inputEpisode = {"ACC_CCUF",
                            "BCSD",
                            "ACSD",
                            "BRSD",
                            "ARSD",
                            "RSD",
                            "NSD",
                            "DSD",
                            "LSD",
                            "CCL2D",
                            "CCL3D",
                            "CC_Start_Date",
                            "CC_Discharge_Date"};
    fields_.outputEpisode = {"HRG", "Calc_CC_Days", "Flag"};
    return true;
}

void ACCProcessor::AssignHRG(Episode& episode) const {
    const std::string& unitFunction = episode.Item(item::ACC_CCUF);
    const OutcomeRef found =
        MatchTrigger(prepared_.approachSite, episode, *prepared_.hrgTable, unitFunction, true, Stage::HRG, item::HRG);
    if (!found) return;
    episode.SetItem(item::HRG, found.outcome->output);
    ExplainMatch(episode, Stage::HRG, item::HRG, found.outcome->output, found, unitFunction);
    const MessageCode message = ErrorCodeMessage(found.outcome->errorCode, {MessageCode::UZ13});
    if (message != MessageCode::None)
        episode.AddError(MakeError("ACC_CCUF", unitFunction, message, ErrorSection::Episode));
}

bool ACCProcessor::GroupSpell(Spell& spell) const {
    spell.success = true;
    for (Episode& episode : spell.episodes) {
        if (prepared_.validator) prepared_.validator->Validate(episode);
        TextList& dayCounts = episode.Array(item::ACCDays);
        dayCounts.reserve(dayCounts.size() + std::size(kDayCounts));
        for (const ItemName& name : kDayCounts) {
            const std::string* value = episode.FindItem(name);
            dayCounts.emplace_back(value == nullptr ? std::string() : *value);
        }
        if (prepared_.hrgTable != nullptr) AssignHRG(episode);
        CountCriticalCareDays(episode);
        if (episode.errors.empty()) {
            episode.success = true;
        } else {
            episode.SetItem(item::HRG, kErrorHrg);
            Explain(episode, Stage::Ungroupable, item::HRG, kErrorHrg);
            episode.success = false;
            spell.success = false;
        }
    }
    return true;
}

}  // namespace quorvane
