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

struct OutcomeRef {
    const GateGroup* group = nullptr;
    const RuleOutcome* outcome = nullptr;
    explicit operator bool() const { return outcome != nullptr; }
};

OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp);

}  // namespace quorvane
