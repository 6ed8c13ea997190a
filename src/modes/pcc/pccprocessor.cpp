#include "modes/pcc/pccprocessor.h"

#include <algorithm>
#include <string_view>

#include "base/textliterals.h"
#include "base/uppercase.h"
#include "modes/common/dailyepisode.h"
#include "modes/common/explanation.h"

namespace quorvane {

namespace {

// Days on which the activity code "13" may count in one spell.
constexpr size_t kMostDaysWith13 = 7;

// Blanks "13" once it has counted on the most days allowed; counts the days that keep it.
void LimitCode13(Episode& episode, TextList& codes, size_t& daysWith13) {
    bool kept = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != "13"sv) continue;
        if (daysWith13 < kMostDaysWith13) {
            kept = true;
        } else {
            codes[i].clear();
            Explain(episode, Stage::ActivityCodes, item::CCAC, codes[i], static_cast<int32_t>(i));
        }
    }
    if (kept) ++daysWith13;
}

constexpr DeclaredField kEpisodeFields[] = {
    {"PCC_CCUF", "PCC_CCUF", false}, {"CCAC", "CCAC", true},      {"DISMETH", "DISMETH", false},
    {"Diagnosis", "ICD", true},      {"Procedure", "OPCS", true},
};

}  // namespace

bool PCCProcessor::PrepareState(const ReferenceData& data) {
    PCCTables& tables = prepared_.tables;
    tables.approachSite = &prepared_.approachSite;
    if (!PrepareValidatorAndApproachSite(data, kEpisodeFields, prepared_)) return false;
    if ((tables.hierarchy = data.FindList("PCCHier")) == nullptr) return false;
    if ((tables.activityTable = data.FindTriggers("PCC1", "CCAC")) == nullptr) return false;
    if ((tables.hrgTable = data.FindTriggers("PCC2", "HRG6")) == nullptr) return false;
    fields_.inputEpisode = {"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure", "Diagnosis"};
    fields_.outputEpisode = {"HRG"};
    return true;
}

bool PCCProcessor::CheckAndValidate(Episode& episode) const {
    if (!prepared_.validator) return false;
    const bool datesValid = CheckCareDates(episode);
    ToUpperEach(episode.Array(item::Diagnosis));
    ToUpperEach(episode.Array(item::Procedure));
    return prepared_.validator->Validate(episode) && datesValid;
}

bool PCCProcessor::GroupSpell(Spell& spell) const {
    bool spellSuccess = true;
    size_t daysWith13 = 0;
    LongStayRuns runs;
    for (Episode& episode : spell.episodes) {
        const bool valid = CheckAndValidate(episode);

        TextList& codes = episode.Array(item::CCAC);
        LimitCode13(episode, codes, daysWith13);
        if (std::all_of(codes.begin(), codes.end(), [](const std::string& code) { return code.empty(); })) {
            codes.emplace_back("99");
            ExplainAppended(episode, Stage::ActivityCodes, item::CCAC, codes);
        }

        // A discharge method of "4" belongs only to the day of discharge.
        std::string& dischargeMethod = episode.Item(item::DISMETH);
        if (dischargeMethod == "4"sv && episode.Item(item::DISDATE) != episode.Item(item::CCDate))
            dischargeMethod = "9";

        if (valid && prepared_.tables.hrgTable != nullptr) DerivePCCHRG(prepared_.tables, episode, runs);

        if (episode.errors.empty()) {
            episode.success = true;
        } else {
            episode.SetItem(item::HRG, kErrorHrg);
            Explain(episode, Stage::Ungroupable, item::HRG, kErrorHrg);
            spellSuccess = false;
        }
    }
    spell.success = spellSuccess;
    return true;
}

}  // namespace quorvane
