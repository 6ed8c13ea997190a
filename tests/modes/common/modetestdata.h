#pragma once
// Reference data built in memory for the mode tests: lists, rules and trigger rows.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "model/records.h"
#include "refdata/referencedata.h"

namespace quorvane::testdata {

inline void AllowValues(ReferenceData& data, const std::string& list, std::initializer_list<const char*> values) {
    ValidationList& permitted = data.validationLists[list];
    for (const char* value : values) permitted.values.insert(value);
}

inline void AddCodes(ReferenceData& data, const std::string& list,
                     std::initializer_list<std::pair<const char*, int32_t>> codes) {
    CodeList& target = data.lists[list];
    for (const auto& [code, value] : codes) target.codes[code] = value;
}

// A rule of no conditions, which always holds.
inline const RuleDef* Always(ReferenceData& data) { return &data.ruleDefs["Always"]; }

// A rule that holds when the single-valued `item` is one of `values`.
inline const RuleDef* ItemIn(ReferenceData& data, const std::string& name, const std::string& item,
                             std::initializer_list<const char*> values) {
    CodeList& list = data.lists["List_" + name];
    for (const char* value : values) list.codes[value] = -1;
    RuleDef& rule = data.ruleDefs[name];
    RuleCondition condition;
    condition.kind = RuleKind::DataItemInList;
    condition.item = item;
    condition.itemKind = ItemKind::Single;
    condition.list = &list;
    rule.conditions.assign(1, condition);
    return &rule;
}

// Appends one trigger row the way the loader places it: rows with the same gate share a group only
// when they follow each other. No rule or gate means the rule that always holds.
inline void AddRow(ReferenceData& data, const std::string& table, const std::string& field, const std::string& value,
                   const std::string& output, const std::string& errorCode = {}, const RuleDef* rule = nullptr,
                   const RuleDef* gate = nullptr) {
    if (rule == nullptr) rule = Always(data);
    if (gate == nullptr) gate = Always(data);
    GateGroups& groups = data.triggers[table][field][value];
    if (groups.empty() || groups.back().gate != gate) groups.push_back(GateGroup{gate, {}});
    groups.back().outcomes.push_back(RuleOutcome{output, errorCode, rule});
}

inline void AddApproachSite(ReferenceData& data) {
    AddCodes(data, "Approach", {{"Y531", -1}});
    AddCodes(data, "Site", {{"Z941", -1}});
}

inline std::string ItemOr(const ItemRecord& record, const char* name, const char* absent = "<absent>") {
    const std::string* value = record.FindItem(name);
    return value == nullptr ? absent : *value;
}

// The mode's own "PLUGIN" error, the only error on the spell.
inline void ExpectPluginError(const Spell& spell, const char* text) {
    ASSERT_EQ(spell.errors.size(), 1u);
    const GroupingError& error = spell.errors[0];
    EXPECT_EQ(error.field, "PLUGIN");
    EXPECT_EQ(error.value, text);
    EXPECT_EQ(error.messageCode, MessageCode::CustomText);
    EXPECT_EQ(error.index, "");
    EXPECT_EQ(error.section, ErrorSection::Episode);
}

}  // namespace quorvane::testdata
