#include "modes/common/explanation.h"

#include "refdata/tracecause.h"

namespace quorvane {

void ExplainRow(ItemRecord& record, Stage stage, const ItemName& item, std::string_view output, const OutcomeRef& match,
                std::string_view value, int32_t position) {
    record.trace->Set(record, stage, item.text, output, RowCause(match, value), position);
}

void ExplainEachElement(ItemRecord& record, Stage stage, const ItemName& item, const TextList& values,
                        std::size_t first) {
    for (std::size_t i = first; i < values.size(); ++i)
        record.trace->Set(record, stage, item.text, values[i], static_cast<int32_t>(i));
}

OutcomeRef FindOutcomeExplained(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                                std::string_view value, bool useDgvp, Stage stage, const ItemName& item) {
    RuleFailure failure;
    const OutcomeRef match = FindOutcome(approachSite, record, groups, useDgvp, failure);
    if (!match) record.trace->Missed(record, stage, item.text, FailureCause(failure, value));
    return match;
}

}  // namespace quorvane
