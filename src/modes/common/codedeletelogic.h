#pragma once
// Blanking of the procedure codes that a matched rule covers, so that they do not count again.
// Elements are blanked, never removed: positions keep their meaning for later rules.

#include <boost/dynamic_bitset.hpp>

#include <cstddef>
#include <string_view>

#include "model/records.h"
#include "modes/common/explanation.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// One bit per element of a procedure array.
using MarkSet = boost::dynamic_bitset<>;

class CodeDeleteLogic {
public:
    // Takes the lists "Approach" and "Site"; enabled only when both exist.
    bool Prepare(const ReferenceData& data);

    // Adds to `marks` the positions that the rule's "Procedure" conditions cover; `trigger` is the 0-based
    // position of the trigger element. With `keepChain` a covered code carries along the approach and site
    // codes right after it. `marks` is grown to the array's size when smaller.
    void MarkByRule(std::size_t trigger, const RuleDef* rule, const TextList& procedures, MarkSet& marks,
                    bool keepChain) const;

    // Blanks the trigger element, the approach and site codes after it and what the match's gate and
    // outcome rules cover; the positions it blanked.
    MarkSet DeleteCovered(std::size_t trigger, const OutcomeRef& match, TextList& procedures) const;

    static void BlankMarked(const MarkSet& marks, TextList& procedures);

private:
    bool IsApproachOrSite(std::string_view code) const;
    void MarkListed(const RuleCondition& condition, const TextList& procedures, MarkSet& marks, bool keepChain) const;
    void MarkNested(const RuleCondition& condition, const TextList& procedures, MarkSet& marks, bool keepChain) const;
    void MarkRelative(std::size_t trigger, const RuleCondition& condition, const TextList& procedures, MarkSet& marks,
                      bool keepChain) const;

    const CodeList* approach_ = nullptr;
    const CodeList* site_ = nullptr;
    bool enabled_ = false;
};

// A step for each procedure blanked.
[[gnu::cold]] void ExplainEachBlank(ItemRecord& record, const MarkSet& blanked);
inline void ExplainBlanked(ItemRecord& record, const MarkSet& blanked) {
    if (record.trace != nullptr) ExplainEachBlank(record, blanked);
}

}  // namespace quorvane
