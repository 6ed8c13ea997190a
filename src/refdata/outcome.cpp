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

OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp, RuleFailure& firstFailure) {
    firstFailure = RuleFailure{};
    // True when `rule` holds; the first one that does not is kept, with the row it stands for.
    const auto holds = [&](const RuleDef* rule, const GateGroup& group, const RuleOutcome* row) {
        const size_t failing = rule == nullptr ? 0 : FirstFailingCondition(approachSite, record, *rule, useDgvp);
        if (rule != nullptr && failing == 0) return true;
        if (firstFailure.group == nullptr) firstFailure = RuleFailure{&group, row, rule, failing};
        return false;
    };
    for (const GateGroup& group : groups) {
        if (!holds(group.gate, group, group.outcomes.empty() ? nullptr : group.outcomes.data())) continue;
        for (const RuleOutcome& outcome : group.outcomes)
            if (holds(outcome.rule, group, &outcome)) return OutcomeRef{&group, &outcome};
    }
    return OutcomeRef{};
}

}  // namespace quorvane
