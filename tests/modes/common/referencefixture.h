#pragma once
// Reference data built in memory for the mode tests.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/records.h"
#include "refdata/referencedata.h"

namespace quorvane::test {

inline void AddValidationList(ReferenceData& data, const std::string& name, std::initializer_list<const char*> values) {
    ValidationList& list = data.validationLists[name];
    for (const char* value : values) list.values.insert(value);
}

inline const CodeList* AddCodeList(ReferenceData& data, const std::string& name,
                                   std::initializer_list<std::pair<const char*, int32_t>> codes) {
    CodeList& list = data.lists[name];
    for (const auto& [code, value] : codes) list.codes[code] = value;
    return &list;
}

// An empty rule, which always holds.
inline const RuleDef* AlwaysRule(ReferenceData& data) { return &data.ruleDefs["Always"]; }

// A rule of one condition: some element of `item` within positions from..to is in `list`.
inline const RuleDef* InListRule(ReferenceData& data, const std::string& name, const std::string& item,
                                 const CodeList* list, int32_t from = 1, int32_t to = 99) {
    RuleDef& rule = data.ruleDefs[name];
    rule.conditions = {RuleCondition{RuleKind::DataItemInList, item, KindOf(item), list, from, to, 0}};
    return &rule;
}

// Appends one trigger row: a new gate group unless the last one has the same gate.
inline void AddTrigger(ReferenceData& data, const std::string& table, const std::string& field,
                       const std::string& value, const std::string& output, const std::string& errorCode = {},
                       const RuleDef* rule = nullptr, const RuleDef* gate = nullptr) {
    if (rule == nullptr) rule = AlwaysRule(data);
    if (gate == nullptr) gate = AlwaysRule(data);
    GateGroups& groups = data.triggers[table][field][value];
    if (groups.empty() || groups.back().gate != gate) groups.push_back(GateGroup{gate, {}});
    groups.back().outcomes.push_back(RuleOutcome{output, errorCode, rule});
}

inline void AddApproachSite(ReferenceData& data) {
    AddCodeList(data, "Approach", {{"Y01", -1}});
    AddCodeList(data, "Site", {{"Z01", -1}});
}

inline Episode MakeEpisode(std::initializer_list<std::pair<const char*, const char*>> items,
                           std::initializer_list<std::pair<const char*, TextList>> arrays = {}) {
    Episode episode;
    for (const auto& [name, value] : items) episode.items[name] = value;
    for (const auto& [name, values] : arrays) episode.arrayItems[name] = values;
    return episode;
}

// `base` with some single items set to other texts.
inline Episode WithItems(Episode base, std::initializer_list<std::pair<const char*, const char*>> changes) {
    for (const auto& [name, value] : changes) base.items[name] = value;
    return base;
}

// The value of a single item, or "<absent>".
inline std::string ItemOrAbsent(const ItemRecord& record, const char* name) {
    const std::string* value = record.FindItem(name);
    return value == nullptr ? "<absent>" : *value;
}

// Errors as "field|value|index|message" texts, for whole-list comparison.
inline std::vector<std::string> ErrorTexts(const ItemRecord& record) {
    std::vector<std::string> texts;
    for (const GroupingError& e : record.errors)
        texts.push_back(e.field + "|" + e.value + "|" + e.index + "|" + std::string(MessageText(e.messageCode)));
    return texts;
}

}  // namespace quorvane::test
