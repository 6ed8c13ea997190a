#include "refdata/tracecause.h"

#include <string>

namespace quorvane {
namespace {

TraceCause Looked(std::string_view value) {
    TraceCause cause;
    cause.value = std::string(value);
    cause.looked = true;
    return cause;
}

void NameFailure(TraceCause& cause, const RuleDef* rule, size_t failedCondition) {
    if (rule == nullptr) return;
    cause.rule = rule->name;
    cause.failedCondition = static_cast<uint32_t>(failedCondition);
    if (failedCondition == 0 || failedCondition > rule->conditions.size()) return;
    const RuleCondition& condition = rule->conditions[failedCondition - 1];
    cause.conditionItem = condition.item;
    if (condition.list != nullptr) cause.conditionList = condition.list->name;
}

}  // namespace

TraceCause RowCause(const OutcomeRef& match, std::string_view value) {
    TraceCause cause = Looked(value);
    const RuleOutcome& row = *match.outcome;
    cause.row = row.row;
    cause.origin = row.origin;
    if (match.group != nullptr && match.group->gate != nullptr) cause.gateRule = match.group->gate->name;
    if (row.rule != nullptr) cause.rule = row.rule->name;
    cause.error = row.errorCode;
    return cause;
}

TraceCause FailureCause(const RuleFailure& failure, std::string_view value) {
    TraceCause cause = Looked(value);
    if (failure.outcome != nullptr) {
        cause.row = failure.outcome->row;
        cause.origin = failure.outcome->origin;
    }
    // A row whose own rule failed got past its gate: the gate is named as having held.
    const RuleDef* gate = failure.group != nullptr ? failure.group->gate : nullptr;
    if (gate != nullptr && failure.rule != gate) cause.gateRule = gate->name;
    NameFailure(cause, failure.rule, failure.condition);
    return cause;
}

TraceCause RuleCause(const RuleDef& rule, size_t failedCondition, std::string_view value) {
    TraceCause cause = Looked(value);
    cause.rule = rule.name;
    NameFailure(cause, &rule, failedCondition);
    return cause;
}

}  // namespace quorvane
