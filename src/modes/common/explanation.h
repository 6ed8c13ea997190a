#pragma once
// How the stages tell an explanation what they did (model/trace.h). Every helper tests the record's
// recorder first and does nothing without one, so that plain grouping pays that test alone; the work
// of an explained call is out of line.

#include <cstddef>
#include <string_view>

#include "model/records.h"
#include "model/trace.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// `item` was set to `output`; `position` names the element of an array item that was set.
inline void Explain(ItemRecord& record, Stage stage, std::string_view item, std::string_view output,
                    int32_t position = -1) {
    if (record.trace != nullptr) record.trace->Set(record, stage, item, output, position);
}
inline void Explain(ItemRecord& record, Stage stage, const ItemName& item, std::string_view output,
                    int32_t position = -1) {
    Explain(record, stage, item.text, output, position);
}

// `item` was set to `output` from the row `match` chose for the trigger `value`.
[[gnu::cold]] void ExplainRow(ItemRecord& record, Stage stage, const ItemName& item, std::string_view output,
                              const OutcomeRef& match, std::string_view value, int32_t position);
inline void ExplainMatch(ItemRecord& record, Stage stage, const ItemName& item, std::string_view output,
                         const OutcomeRef& match, std::string_view value, int32_t position = -1) {
    if (record.trace != nullptr) ExplainRow(record, stage, item, output, match, value, position);
}

// The element just appended to the array item `item`, whose elements are `values`; from the row
// `match` chose for `value` in the second form.
inline void ExplainAppended(ItemRecord& record, Stage stage, const ItemName& item, const TextList& values) {
    Explain(record, stage, item, values.back(), static_cast<int32_t>(values.size() - 1));
}
inline void ExplainAppended(ItemRecord& record, Stage stage, const ItemName& item, const TextList& values,
                            const OutcomeRef& match, std::string_view value) {
    ExplainMatch(record, stage, item, values.back(), match, value, static_cast<int32_t>(values.size() - 1));
}

// A step for each element of `values` (the array item `item`) from `first` on.
[[gnu::cold]] void ExplainEachElement(ItemRecord& record, Stage stage, const ItemName& item, const TextList& values,
                                      std::size_t first);
inline void ExplainElements(ItemRecord& record, Stage stage, const ItemName& item, const TextList& values,
                            std::size_t first = 0) {
    if (record.trace != nullptr) ExplainEachElement(record, stage, item, values, first);
}

// `item` took the value of `from`, for the reason `from` had it.
inline void ExplainCopy(ItemRecord& record, Stage stage, const ItemName& item, std::string_view output,
                        const ItemName& from) {
    if (record.trace != nullptr) record.trace->Copied(record, stage, item.text, output, from.text);
}

// The outcome selection for an explained call: as FindOutcome, and when no row holds, a step saying
// which rule failed first, for the item the stage would have set.
[[gnu::cold]] OutcomeRef FindOutcomeExplained(const ApproachSiteLists& approachSite, ItemRecord& record,
                                              const GateGroups& groups, std::string_view value, bool useDgvp,
                                              Stage stage, const ItemName& item);

// The outcome that `groups` (those of the trigger `value`; null when it has none) give for `item`.
inline OutcomeRef MatchGroups(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups* groups,
                              std::string_view value, bool useDgvp, Stage stage, const ItemName& item) {
    if (groups == nullptr) return OutcomeRef();
    if (record.trace != nullptr)
        return FindOutcomeExplained(approachSite, record, *groups, value, useDgvp, stage, item);
    return FindOutcome(approachSite, record, *groups, useDgvp);
}

}  // namespace quorvane
