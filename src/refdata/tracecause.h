#pragma once
// What an explanation step says about the trigger table row or the rule behind it (model/trace.h).

#include <cstddef>
#include <string_view>

#include "model/trace.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// The row `match` chose for the trigger `value`.
TraceCause RowCause(const OutcomeRef& match, std::string_view value);
// The lookup of `value` in which no row held; `failure` is the first rule that did not.
TraceCause FailureCause(const RuleFailure& failure, std::string_view value);
// A rule outside the trigger table tried for `value`: it held when `failedCondition` is 0.
TraceCause RuleCause(const RuleDef& rule, size_t failedCondition, std::string_view value);

}  // namespace quorvane
