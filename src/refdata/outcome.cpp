#include "refdata/ruleengine.h"

namespace quorvane {
namespace {

// First-match selection; `failed(group, row, rule, condition)` hears of every rule that does not hold.
template <class Failed>
OutcomeRef Select(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups, bool useDgvp,
                  Failed failed) {
    const auto holds = [&](const RuleDef* rule, const GateGroup& group, const RuleOutcome* row) {
        const size_t failing = rule == nullptr ? 0 : FirstFailingCondition(approachSite, record, *rule, useDgvp);
        if (rule != nullptr && failing == 0) return true;
        failed(group, row, rule, failing);
        return false;
    };
    for (const GateGroup& group : groups) {
        if (!holds(group.gate, group, group.outcomes.empty() ? nullptr : group.outcomes.data())) continue;
        for (const RuleOutcome& outcome : group.outcomes)
            if (holds(outcome.rule, group, &outcome)) return OutcomeRef{&group, &outcome};
    }
    return OutcomeRef{};
}

}  // namespace

OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp) {
    return Select(approachSite, record, groups, useDgvp, [](const GateGroup&, const RuleOutcome*, const RuleDef*, size_t) {});
}

OutcomeRef FindOutcome(const ApproachSiteLists& approachSite, ItemRecord& record, const GateGroups& groups,
                       bool useDgvp, RuleFailure& firstFailure) {
    firstFailure = RuleFailure{};
    return Select(approachSite, record, groups, useDgvp,
                  [&](const GateGroup& group, const RuleOutcome* row, const RuleDef* rule, size_t condition) {
                      if (!firstFailure.group) firstFailure = RuleFailure{&group, row, rule, condition};
                  });
}

}  // namespace quorvane
