#include "refdata/ruleengine.h"

#include <boost/container/small_vector.hpp>

#include <cstring>

#include "base/numbers.h"

namespace quorvane {
namespace {

// What a condition without a list tests against. Inlined, as EvaluateCondition is, into both loops
// over a rule's conditions, so that the one every grouping step runs keeps its own copy.
[[gnu::always_inline]] inline const CodeList& NoCodes() {
    static const CodeList empty;
    return empty;
}

struct Context {
    const ApproachSiteLists& approachSite;
    ItemRecord& record;
    const RuleCondition& condition;
    const CodeList& list;
    bool useDgvp;
};

bool IsApproachOrSite(const ApproachSiteLists& approachSite, const std::string& code) {
    for (const CodeList* list : approachSite)
        if (list != nullptr && list->Contains(code)) return true;
    return false;
}

// 0-based index range [begin, end) of the window `from`..`to` over an array of `size` elements.
struct Window {
    size_t begin;
    size_t end;
};

Window WindowOf(const RuleCondition& condition, size_t size) {
    const int64_t first = condition.from < 1 ? 1 : condition.from;
    const int64_t last = condition.to < static_cast<int64_t>(size) ? condition.to : static_cast<int64_t>(size);
    if (last < first) return {0, 0};
    return {static_cast<size_t>(first - 1), static_cast<size_t>(last)};
}

bool UsesExclusion(const Context& c) { return c.useDgvp && c.condition.ResolvedItem().slot == kSlot_Procedure; }

// Some element in the window is in the list; with `dgvp`, its first in-list occurrence is passed over.
bool WindowTest(const Context& c, const TextList& array, const std::string* dgvp) {
    const Window window = WindowOf(c.condition, array.size());
    bool excluded = false;
    for (size_t i = window.begin; i < window.end; ++i) {
        const std::string& element = array[i];
        if (!c.list.Contains(element)) continue;
        if (dgvp != nullptr && !excluded && element == *dgvp) {
            excluded = true;
            continue;
        }
        return true;
    }
    return false;
}

bool ArrayWindowTest(const Context& c, const TextList& array) {
    return WindowTest(c, array, UsesExclusion(c) ? &c.record.Item(item::DGVP) : nullptr);
}

bool SingleItemInList(const Context& c) {
    const std::string* value = c.record.FindItem(c.condition.ResolvedItem());
    return value != nullptr && c.list.Contains(*value);
}

ItemKind KindOfCondition(const RuleCondition& condition) {
    // Conditions built in memory may leave the kind unresolved.
    return condition.itemKind != ItemKind::Unknown ? condition.itemKind : KindOf(condition.item);
}

bool DataItemInList(const Context& c) {
    switch (KindOfCondition(c.condition)) {
        case ItemKind::Single:
            return SingleItemInList(c);
        case ItemKind::Array: {
            const TextList* array = c.record.FindArray(c.condition.ResolvedItem());
            return array != nullptr && ArrayWindowTest(c, *array);
        }
        default:
            return false;
    }
}

const TextList* FindOldArray(const Context& c) {
    constexpr std::string_view kOld = "Old";
    const std::string& item = c.condition.item;
    char name[64];
    if (item.size() + kOld.size() > sizeof name) return c.record.FindArray(item + std::string(kOld));
    std::memcpy(name, item.data(), item.size());
    std::memcpy(name + item.size(), kOld.data(), kOld.size());
    return c.record.FindArray(std::string_view(name, item.size() + kOld.size()));
}

bool AllDataItemInList(const Context& c) {
    if (KindOfCondition(c.condition) != ItemKind::Array) return DataItemInList(c);
    const TextList* array = c.record.FindArray(c.condition.ResolvedItem());
    if (array == nullptr) return false;
    if (ArrayWindowTest(c, *array)) return true;
    const TextList* old = FindOldArray(c);
    return old != nullptr && ArrayWindowTest(c, *old);
}

// Levels of one nested run; runs are short, so they rarely leave the stack.
using LevelSet = boost::container::small_vector<int32_t, 16>;

bool Holds(const LevelSet& levels, int32_t level) {
    for (int32_t held : levels)
        if (held == level) return true;
    return false;
}

bool NestedDataItemInList(const Context& c) {
    const TextList* array = c.record.FindArray(c.condition.ResolvedItem());
    if (array == nullptr) return false;
    const std::string* dgvp = c.useDgvp ? &c.record.Item(item::DGVP) : nullptr;
    const int32_t threshold = c.condition.threshold;
    LevelSet levels;
    bool inRun = false;
    for (size_t index = 0; index < array->size(); ++index) {
        const int64_t position = static_cast<int64_t>(index) + 1;
        if (position < c.condition.from) continue;
        if (position > c.condition.to) return false;
        const std::string& element = (*array)[index];
        bool idleStep = !inRun;
        if (inRun) {
            const int32_t* level = nullptr;
            if (!element.empty() && !IsApproachOrSite(c.approachSite, element)) {
                idleStep = true;
            } else if ((level = c.list.Find(element)) != nullptr && *level <= threshold) {
                if (Holds(levels, *level))
                    idleStep = true;
                else
                    levels.push_back(*level);
            }
            if (idleStep) {
                levels.clear();
                inRun = false;
            }
        }
        if (idleStep) {
            if (dgvp != nullptr && element == *dgvp) {
                dgvp = nullptr;
                continue;
            }
            const int32_t* level = c.list.Find(element);
            if (level != nullptr && *level == 1) {
                levels.push_back(1);
                inRun = true;
            }
        }
        if (static_cast<int32_t>(levels.size()) >= threshold) return true;
    }
    return false;
}

bool SumListValues(const Context& c) {
    const TextList* array = c.record.FindArray(c.condition.ResolvedItem());
    if (array == nullptr) return false;
    const Window window = WindowOf(c.condition, array->size());
    int32_t sum = 0;
    for (size_t i = window.begin; i < window.end; ++i)
        if (const int32_t* value = c.list.Find((*array)[i])) sum = WrapAdd(sum, *value);
    return sum >= c.condition.threshold;
}

bool SumDistinctValues(const Context& c) {
    const TextList* array = c.record.FindArray(c.condition.ResolvedItem());
    if (array == nullptr) return false;
    const Window window = WindowOf(c.condition, array->size());
    boost::container::small_vector<const std::string*, 16> counted;
    int32_t sum = 0;
    for (size_t i = window.begin; i < window.end; ++i) {
        const std::string& element = (*array)[i];
        const int32_t* value = c.list.Find(element);
        if (value == nullptr) continue;
        bool seen = false;
        for (const std::string* earlier : counted) seen = seen || *earlier == element;
        if (seen) continue;
        counted.push_back(&element);
        sum = WrapAdd(sum, *value);
    }
    return sum >= c.condition.threshold;
}

// "GateTriggerPos"; anything after its digits is ignored.
int32_t TriggerPosition(ItemRecord& record) {
    const ParsedInt position = ParseInt(record.Item(item::GateTriggerPos));
    if (!position.digits) throw GroupingFault("GateTriggerPos holds no number");
    if (!position.inRange) throw GroupingFault("GateTriggerPos is beyond the 32-bit range");
    return position.value;
}

// The array of a trigger-relative kind, when the trigger lies in it; null otherwise.
const TextList* TriggerArray(const Context& c) {
    if (KindOfCondition(c.condition) != ItemKind::Array) return nullptr;
    const TextList* array = c.record.FindArray(c.condition.ResolvedItem());
    if (array == nullptr || c.record.Item(item::GateTriggerField) != c.condition.item) return nullptr;
    return array;
}

bool RelDataItemInList(const Context& c) {
    const TextList* array = TriggerArray(c);
    if (array == nullptr) return false;
    const int64_t trigger = TriggerPosition(c.record);
    for (int64_t i = trigger < 0 ? 0 : trigger + 1; i < static_cast<int64_t>(array->size()); ++i) {
        const std::string& element = (*array)[static_cast<size_t>(i)];
        if (!element.empty() && !IsApproachOrSite(c.approachSite, element)) return false;
        if (c.list.Contains(element)) return true;
    }
    return false;
}

bool NextDataItemInList(const Context& c) {
    const TextList* array = TriggerArray(c);
    if (array == nullptr) return false;
    const int64_t next = static_cast<int64_t>(TriggerPosition(c.record)) + 1;
    return next >= 0 && next < static_cast<int64_t>(array->size()) &&
           c.list.Contains((*array)[static_cast<size_t>(next)]);
}

[[gnu::always_inline]] inline bool EvaluateCondition(const Context& c) {
    switch (c.condition.kind) {
        case RuleKind::DataItemInList:
            return DataItemInList(c);
        case RuleKind::NestedDataItemInList:
            return NestedDataItemInList(c);
        case RuleKind::True:
            return true;
        case RuleKind::SumListValues:
            return SumListValues(c);
        case RuleKind::SumDistinctValues:
            return SumDistinctValues(c);
        case RuleKind::RelDataItemInList:
            return RelDataItemInList(c);
        case RuleKind::AllDataItemInList:
            return AllDataItemInList(c);
        case RuleKind::NextDataItemInList:
            return NextDataItemInList(c);
        case RuleKind::DGVPInList:
        case RuleKind::NestedDGVPInList:
            break;
    }
    throw GroupingFault("rule condition kind cannot be evaluated");
}

}  // namespace

bool LoadApproachSite(const ReferenceData& data, ApproachSiteLists& approachSite) {
    for (std::string_view name : {"Approach", "Site"}) {
        const CodeList* list = data.FindList(name);
        if (list == nullptr) return false;
        approachSite.push_back(list);
    }
    return true;
}

size_t FirstFailingCondition(const ApproachSiteLists& approachSite, ItemRecord& record, const RuleDef& rule,
                             bool useDgvp) {
    for (size_t i = 0; i < rule.conditions.size(); ++i) {
        const RuleCondition& condition = rule.conditions[i];
        const Context context{approachSite, record, condition, condition.list != nullptr ? *condition.list : NoCodes(),
                              useDgvp};
        if (!EvaluateCondition(context)) return i + 1;
    }
    return 0;
}

// Its own loop rather than FirstFailingCondition's: every grouping step runs it, and it counts nothing.
bool EvaluateRule(const ApproachSiteLists& approachSite, ItemRecord& record, const RuleDef* rule, bool useDgvp) {
    if (rule == nullptr) return false;
    for (const RuleCondition& condition : rule->conditions) {
        const Context context{approachSite, record, condition, condition.list != nullptr ? *condition.list : NoCodes(),
                              useDgvp};
        if (!EvaluateCondition(context)) return false;
    }
    return true;
}

}  // namespace quorvane
