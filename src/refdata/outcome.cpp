#include "refdata/ruleengine.h"

namespace quorvane {

OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp) {
    for (const GateGroup& group : groups) {
        if (!EvaluateRule(approachSite, record, group.gate, useDgvp)) continue;
        for (const RuleOutcome& outcome : group.outcomes)
            if (EvaluateRule(approachSite, record, outcome.rule, useDgvp)) return OutcomeRef{&group, &outcome};
    }
    return OutcomeRef{};
}

}  // namespace quorvane
