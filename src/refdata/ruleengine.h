#pragma once
// Evaluation of rule definitions against one record, and first-match outcome selection.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "refdata/referencedata.h"

namespace quorvane {

// "Approach" then "Site": the codes the trigger-relative and nested kinds may pass over.
using ApproachSiteLists = std::vector<const CodeList*>;

// A fault of a grouping step that the reference data cannot express (an unevaluable rule kind,
// an unreadable trigger position). The frame turns it into the internal-error response.
class GroupingFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool LoadApproachSite(const ReferenceData& data, ApproachSiteLists& approachSite);

// Points the rules relative to a trigger at element `position` of the array `arrayName`: the items
// "GateTriggerField" and "GateTriggerPos" (0-based, in decimal) that the engine reads.
inline void SetTriggerPos(ItemRecord& record, std::size_t position) {
    record.SetItem(item::GateTriggerPos, std::to_string(position));
}
inline void SetTrigger(ItemRecord& record, std::string_view arrayName, std::size_t position) {
    SetTriggerPos(record, position);
    record.SetItem(item::GateTriggerField, arrayName);
}

// `record` is not const: "DGVP", "GateTriggerField" and "GateTriggerPos" are get-or-insert reads.
bool EvaluateRule(const ApproachSiteLists& approachSite, ItemRecord& record, const RuleDef* rule, bool useDgvp);
// The 1-based position of the first condition of `rule` that does not hold; 0 when every one holds.
size_t FirstFailingCondition(const ApproachSiteLists& approachSite, ItemRecord& record, const RuleDef& rule,
                             bool useDgvp);

struct OutcomeRef {
    const GateGroup* group = nullptr;
    const RuleOutcome* outcome = nullptr;
    explicit operator bool() const { return outcome != nullptr; }
};

OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp);

// The first rule that did not hold in an outcome selection: a group's gate, or the rule of a row.
struct RuleFailure {
    const GateGroup* group = nullptr;
    const RuleOutcome* outcome = nullptr;  // the row; for a gate, the group's first
    const RuleDef* rule = nullptr;         // null for a row without a rule
    size_t condition = 0;                  // 1-based; 0 when there is no rule
};

// The same selection, which also keeps the first rule that failed; for explanations, which need to say
// why no row held.
OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp, RuleFailure& firstFailure);

}  // namespace quorvane
