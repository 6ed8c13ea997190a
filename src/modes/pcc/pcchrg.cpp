#include "modes/pcc/pcchrg.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/textliterals.h"
#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

constexpr size_t kLongestRun = 90;

std::optional<size_t> TakeDominantCode(const PCCTables& tables, Episode& episode) {
    const TextList& codes = episode.Array(item::CCAC);
    const std::size_t position = HighestRanked(codes, *tables.hierarchy, 0).position;
    if (position == codes.size()) return std::nullopt;
    episode.SetItem(item::DomCC, codes[position]);
    return position;
}

void AssignFromDominant(const PCCTables& tables, Episode& episode, size_t position) {
    SetTrigger(episode, "Procedure", position);
    const std::string& dominant = episode.Item(item::DomCC);
    const OutcomeRef found =
        MatchTrigger(*tables.approachSite, episode, *tables.activityTable, dominant, true, Stage::HRG, item::HRG);
    if (!found) return;
    std::string& hrg = episode.SetItem(item::HRG, found.outcome->output);
    ExplainMatch(episode, Stage::HRG, item::HRG, hrg, found, dominant);
    if (IsErrorCode(found.outcome->errorCode)) episode.SetItem(item::HRG_ERROR, found.outcome->errorCode);

    const std::string_view group = std::string_view(hrg).substr(0, 4);
    const OutcomeRef replacement =
        MatchTrigger(*tables.approachSite, episode, *tables.hrgTable, group, true, Stage::Refinement, item::HRG);
    if (!replacement) return;
    // Explained first: `group` views the HRG that the refinement replaces.
    ExplainMatch(episode, Stage::Refinement, item::HRG, replacement.outcome->output, replacement, group);
    hrg = replacement.outcome->output;
}

void ApplyLongRun(const PCCTables& tables, Episode& episode, std::string_view code, std::string_view recode,
                  size_t& run) {
    if (episode.Item(item::HRG) != "XB06Z"sv || episode.Item(item::DomCC) != code) {
        run = 0;
        return;
    }
    if (++run <= kLongestRun) return;
    TextList& codes = episode.Array(item::CCAC);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != code) continue;
        codes[i] = recode;
        Explain(episode, Stage::LongStay, item::CCAC, recode, static_cast<int32_t>(i));
    }
    if (const auto position = TakeDominantCode(tables, episode)) AssignFromDominant(tables, episode, *position);
}

}  // namespace

void DerivePCCHRG(const PCCTables& tables, Episode& episode, LongStayRuns& runs) {
    const auto position = TakeDominantCode(tables, episode);
    if (!position) return;
    AssignFromDominant(tables, episode, *position);
    ApplyLongRun(tables, episode, "52", "57", runs.run52);
    ApplyLongRun(tables, episode, "53", "58", runs.run53);
}

}  // namespace quorvane
