#include "modes/ncc/nccprocessor.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/numbers.h"
#include "base/textliterals.h"
#include "modes/common/dailyepisode.h"
#include "modes/common/stagesupport.h"
#include "modes/ncc/weightband.h"

namespace quorvane {

namespace {

bool Contains(const TextList& codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The activity codes a day earns from its gestation, age and weight, and from how it ended.
void AddDerivedCodes(Episode& episode) {
    const int32_t age = PrefixInt(episode.Item(item::Age_days));
    const int32_t gestation = PrefixInt(episode.Item(item::GestLen));
    TextList& codes = episode.Array(item::CCAC);
    const bool noCodes = codes.empty();
    const bool preterm = gestation < 34 || (gestation == 34 && age < 8) || (gestation == 35 && age < 3) ||
                         (age < 3 && episode.Item(item::PerWtBand) == "0001_2000"sv);
    const bool discharged =
        (episode.Item(item::DISMETH) == "4"sv && episode.Item(item::DISDATE) == episode.Item(item::CCDate)) ||
        (episode.Item(item::NCC_CCUF) == "13"sv && Contains(codes, "03"));
    codes.reserve(codes.size() + 3);
    for (const auto& [earned, code] :
         {std::pair{noCodes, "99"}, std::pair{preterm, "09"}, std::pair{discharged, "01"}}) {
        if (!earned) continue;
        codes.emplace_back(code);
        ExplainAppended(episode, Stage::ActivityCodes, item::CCAC, codes);
    }
}

constexpr DeclaredField kEpisodeFields[] = {
    {"DISMETH", "DISMETH", false},   {"Age_days", "Age_days", false, "0"},           {"CCAC", "CCAC", true},
    {"NCC_CCUF", "NCC_CCUF", false}, {"PerWtBand", "PerWtBand", false, "", "PerWt"}, {"GestLen", "GestLen", false, "0"},
};

}  // namespace

bool NCCProcessor::PrepareState(const ReferenceData& data) {
    if (!PrepareValidatorAndApproachSite(data, kEpisodeFields, prepared_)) return false;
    if ((prepared_.hierarchy = data.FindList("NCCHier")) == nullptr) return false;
    if ((prepared_.hrgTable = data.FindTriggers("NCC1", "CCAC")) == nullptr) return false;
    fields_.inputEpisode = {"PROCODET", "CCDate",  "DISDATE", "NCC_CCUF", "Age_days",
                            "DISMETH",  "GestLen", "PerWt",   "CCAC"};
    fields_.outputEpisode = {"HRG"};
    return true;
}

bool NCCProcessor::CheckAndValidate(Episode& episode) const {
    if (!prepared_.validator) return false;
    const bool datesValid = CheckCareDates(episode);
    return prepared_.validator->Validate(episode) && datesValid;
}

void NCCProcessor::DeriveHRG(Episode& episode) const {
    const TextList& codes = episode.Array(item::CCAC);
    const std::size_t position = HighestRanked(codes, *prepared_.hierarchy).position;
    if (position == codes.size()) return;
    const std::string& dominant = episode.SetItem(item::DomCC, codes[position]);
    SetTrigger(episode, "CCAC", position);
    const OutcomeRef found =
        MatchTrigger(prepared_.approachSite, episode, *prepared_.hrgTable, dominant, true, Stage::HRG, item::HRG);
    if (!found) return;
    episode.SetItem(item::HRG, found.outcome->output);
    ExplainMatch(episode, Stage::HRG, item::HRG, found.outcome->output, found, dominant);
    const std::string& errorCode = found.outcome->errorCode;
    if (!IsErrorCode(errorCode)) return;
    const MessageCode message = ErrorCodeMessage(errorCode, {MessageCode::UZ11, MessageCode::UZ21});
    if (message != MessageCode::None)
        episode.AddError(
            MakeIndexedError("CCAC", dominant, static_cast<int32_t>(position), message, ErrorSection::Episode));
    else
        episode.SetItem(item::HRG_ERROR, errorCode);
}

bool NCCProcessor::GroupSpell(Spell& spell) const {
    for (Episode& episode : spell.episodes) {
        BandWeight(episode);
        episode.Array(item::CCAC);
        if (CheckAndValidate(episode)) {
            AddDerivedCodes(episode);
            if (prepared_.hrgTable != nullptr) DeriveHRG(episode);
        }
        if (episode.errors.empty()) {
            episode.success = true;
        } else {
            episode.SetItem(item::HRG, kErrorHrg);
            Explain(episode, Stage::Ungroupable, item::HRG, kErrorHrg);
            episode.SetItem(item::GroupingMethodFlag, "U");
            Explain(episode, Stage::Ungroupable, item::GroupingMethodFlag, "U");
        }
    }
    // Unlike the other modes, episode errors leave the spell successful.
    spell.success = spell.errors.empty();
    return true;
}

}  // namespace quorvane
