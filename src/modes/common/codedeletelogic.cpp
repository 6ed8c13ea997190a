#include "modes/common/codedeletelogic.h"

#include "base/textliterals.h"

#include <cstdint>
#include <string_view>

namespace quorvane {

namespace {

bool InList(const RuleCondition& condition, const std::string& code) {
    return condition.list != nullptr && condition.list->Contains(code);
}

bool HasLevel(const RuleCondition& condition, const std::string& code, int32_t level) {
    if (condition.list == nullptr) return false;
    const int32_t* value = condition.list->Find(code);
    return value != nullptr && *value == level;
}

// Rule positions count from 1; index i stands at position i + 1.
bool BeforeWindow(std::size_t i, const RuleCondition& condition) {
    return static_cast<int64_t>(i) + 1 < condition.from;
}
bool PastWindow(std::size_t i, const RuleCondition& condition) { return static_cast<int64_t>(i) >= condition.to; }

}  // namespace

bool CodeDeleteLogic::Prepare(const ReferenceData& data) {
    approach_ = data.FindList("Approach");
    site_ = data.FindList("Site");
    enabled_ = approach_ != nullptr && site_ != nullptr;
    if (!enabled_) approach_ = site_ = nullptr;
    return enabled_;
}

bool CodeDeleteLogic::IsApproachOrSite(std::string_view code) const {
    return approach_->Contains(code) || site_->Contains(code);
}

void CodeDeleteLogic::BlankMarked(const MarkSet& marks, TextList& procedures) {
    for (auto i = marks.find_first(); i != MarkSet::npos && i < procedures.size(); i = marks.find_next(i))
        procedures[i].clear();
}

void CodeDeleteLogic::MarkByRule(std::size_t trigger, const RuleDef* rule, const TextList& procedures, MarkSet& marks,
                                 bool keepChain) const {
    if (!enabled_ || rule == nullptr) return;
    if (marks.size() < procedures.size()) marks.resize(procedures.size());
    for (const RuleCondition& condition : rule->conditions) {
        if (condition.item != "Procedure"sv) continue;
        switch (condition.kind) {
            case RuleKind::DataItemInList:
                MarkListed(condition, procedures, marks, keepChain);
                break;
            case RuleKind::NestedDataItemInList:
                MarkNested(condition, procedures, marks, keepChain);
                break;
            case RuleKind::RelDataItemInList:
                MarkRelative(trigger, condition, procedures, marks, keepChain);
                break;
            case RuleKind::NextDataItemInList:
                if (trigger < procedures.size() && trigger + 1 < procedures.size() &&
                    (keepChain || InList(condition, procedures[trigger + 1])))
                    marks.set(trigger + 1);
                break;
            default:
                // The remaining kinds cover no particular element.
                break;
        }
    }
}

void CodeDeleteLogic::MarkListed(const RuleCondition& condition, const TextList& procedures, MarkSet& marks,
                                 bool keepChain) const {
    bool chain = false;
    for (std::size_t i = 0; i < procedures.size(); ++i) {
        if (BeforeWindow(i, condition)) continue;
        const std::string& code = procedures[i];
        if (chain) {
            if (!IsApproachOrSite(code)) return;
            marks.set(i);
        } else {
            if (PastWindow(i, condition)) return;
            if (InList(condition, code)) {
                marks.set(i);
                chain = keepChain && !IsApproachOrSite(code);
            }
        }
    }
}

// A group is a level-1 code and the approach or site codes right after it; a group that another code
// follows is dropped again. Only the last group survives, so it is kept as its first index and the end
// of the scan rather than as a set of its own.
void CodeDeleteLogic::MarkNested(const RuleCondition& condition, const TextList& procedures, MarkSet& marks,
                                 bool keepChain) const {
    bool inGroup = false;
    std::size_t groupStart = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < procedures.size(); ++i) {
        if (BeforeWindow(i, condition)) continue;
        if (PastWindow(i, condition)) break;
        end = i + 1;
        const std::string& code = procedures[i];
        if (inGroup && !IsApproachOrSite(code)) inGroup = false;
        if (!inGroup && HasLevel(condition, code, 1)) {
            inGroup = true;
            groupStart = i;
        }
        if (condition.threshold < (inGroup ? 2 : 1)) break;
    }
    if (!inGroup) return;
    marks.set(groupStart);
    for (std::size_t i = groupStart + 1; i < end; ++i)
        if (keepChain || HasLevel(condition, procedures[i], 2)) marks.set(i);
}

void CodeDeleteLogic::MarkRelative(std::size_t trigger, const RuleCondition& condition, const TextList& procedures,
                                   MarkSet& marks, bool keepChain) const {
    if (trigger >= procedures.size()) return;
    for (std::size_t i = trigger + 1; i < procedures.size(); ++i) {
        const std::string& code = procedures[i];
        if (!IsApproachOrSite(code)) return;
        if (keepChain || InList(condition, code)) {
            marks.set(i);
            return;
        }
    }
}

MarkSet CodeDeleteLogic::DeleteCovered(std::size_t trigger, const OutcomeRef& match, TextList& procedures) const {
    if (!enabled_) return MarkSet();
    MarkSet marks(procedures.size());
    if (match.group != nullptr) MarkByRule(trigger, match.group->gate, procedures, marks, true);
    if (match.outcome != nullptr) MarkByRule(trigger, match.outcome->rule, procedures, marks, true);
    if (trigger < procedures.size()) {
        marks.set(trigger);
        for (std::size_t i = trigger + 1; i < procedures.size(); ++i) {
            if (IsApproachOrSite(procedures[i])) {
                marks.set(i);
            } else if (!procedures[i].empty()) {
                break;
            }
        }
    }
    BlankMarked(marks, procedures);
    return marks;
}

void ExplainEachBlank(ItemRecord& record, const MarkSet& blanked) {
    for (std::size_t i = blanked.find_first(); i != MarkSet::npos; i = blanked.find_next(i))
        Explain(record, Stage::CodeDelete, item::Procedure, "", static_cast<int32_t>(i));
}

}  // namespace quorvane
