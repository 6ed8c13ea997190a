#pragma once
// Small helpers the grouping stages share: trigger matching, ranks and the error-HRG test.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.h"
#include "modes/common/explanation.h"
#include "refdata/lists.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct RankedCode {
    std::size_t position;  // codes.size() when no code ranks above the floor
    int32_t rank;          // the floor then
};

// The code with the highest value in `ranks` above `floor`, among the positions `counts` accepts.
// Codes outside the list are passed over and the earlier code wins a tie.
template <class Counts>
RankedCode HighestRanked(const TextList& codes, const CodeList& ranks, int32_t floor, Counts counts) {
    RankedCode best{codes.size(), floor};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (!counts(i)) continue;
        const int32_t* rank = ranks.Find(codes[i]);
        if (rank != nullptr && *rank > best.rank) best = RankedCode{i, *rank};
    }
    return best;
}
inline RankedCode HighestRanked(const TextList& codes, const CodeList& ranks, int32_t floor = -1) {
    return HighestRanked(codes, ranks, floor, [](std::size_t) { return true; });
}

// The outcome that the gate groups of `value` give for `item`, which `stage` sets; none when the value
// has no entry.
inline OutcomeRef MatchTrigger(const ApproachSiteLists& approachSite, ItemRecord& record,
                               const TriggerValueMap& triggers, std::string_view value, bool useDgvp, Stage stage,
                               const ItemName& item) {
    const GateGroups* groups = triggers.Find(value);
    if (groups == nullptr) return OutcomeRef();
    if (record.trace != nullptr)
        return FindOutcomeExplained(approachSite, record, *groups, value, useDgvp, stage, item);
    return FindOutcome(approachSite, record, *groups, useDgvp);
}

}  // namespace quorvane
