#pragma once
// Small helpers the grouping stages share: the trigger items, trigger matching, ranks and the error-HRG test.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.h"
#include "modes/common/explanation.h"
#include "refdata/lists.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// "GateTriggerPos": the trigger's 0-based position in decimal.
inline void SetTriggerPos(ItemRecord& record, std::size_t position) {
    record.SetItem(item::GateTriggerPos, std::to_string(position));
}

// Names the array element that rules relative to the trigger read ("GateTriggerField", "GateTriggerPos").
inline void SetTrigger(ItemRecord& record, std::string_view arrayName, std::size_t position) {
    SetTriggerPos(record, position);
    record.SetItem(item::GateTriggerField, arrayName);
}

// Index of the code with the highest rank in `ranks`, or codes.size() when none ranks above -1.
// Codes outside the list are skipped and ties keep the earlier code.
inline std::size_t HighestRanked(const TextList& codes, const CodeList& ranks) {
    int32_t bestRank = -1;
    std::size_t best = codes.size();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int32_t* rank = ranks.Find(codes[i]);
        if (rank != nullptr && *rank > bestRank) {
            bestRank = *rank;
            best = i;
        }
    }
    return best;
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

// Outputs of the reference tables that begin with "U" are error HRGs.
inline bool BeginsWithU(std::string_view text) { return !text.empty() && text.front() == 'U'; }

}  // namespace quorvane
