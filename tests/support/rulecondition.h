#pragma once
// A rule condition built in memory, resolved as the loader resolves one.

#include <cstdint>
#include <string>

#include "model/catalogue.h"
#include "refdata/referencedata.h"

namespace quorvane::testing {

// The window runs from `from` to `to`, open at the end unless `to` is given.
inline RuleCondition Condition(RuleKind kind, const std::string& item, const CodeList* list, int32_t from = 1,
                               int32_t to = INT32_MAX, int16_t threshold = 0) {
    RuleCondition condition;
    condition.kind = kind;
    condition.item = item;
    condition.itemKind = KindOf(item);
    condition.list = list;
    condition.from = from;
    condition.to = to;
    condition.threshold = threshold;
    return condition;
}

}  // namespace quorvane::testing
