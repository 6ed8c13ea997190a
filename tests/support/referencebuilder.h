#pragma once
// Reference data built in memory for the tests, the way the loaders build it from the data files:
// validation lists, code lists, rules and trigger rows, with the "Approach" and "Site" lists every
// mode prepares against already there.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/catalogue.h"
#include "refdata/referencedata.h"
#include "refdata/ruleengine.h"

namespace quorvane::testing {

// A rule condition resolved as the loader resolves one; the window runs from `from` to `to`, open at
// the end unless `to` is given.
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

// A ReferenceData itself, so that it goes wherever one does; what it adds are the means to fill it.
struct ReferenceBuilder : ReferenceData {
    // The approach codes "AP1" and "AP2" and the site code "ST1".
    ApproachSiteLists approachSite;

    ReferenceBuilder() {
        List("Approach", {{"AP1", 1}, {"AP2", 1}});
        List("Site", {{"ST1", 1}});
        approachSite = {FindList("Approach"), FindList("Site")};
    }
    // A copy's rules would point into the lists of the original; a move keeps every node in place.
    ReferenceBuilder(const ReferenceBuilder&) = delete;
    ReferenceBuilder& operator=(const ReferenceBuilder&) = delete;
    ReferenceBuilder(ReferenceBuilder&&) = default;
    ReferenceBuilder& operator=(ReferenceBuilder&&) = default;

    // Values permitted by the validation list `name`, added to those it has.
    template <class Values = std::initializer_list<const char*>>
    ValidationList& Allow(const std::string& name, const Values& values) {
        ValidationList& list = validationLists[name];
        for (const auto& value : values) list.values.insert(value);
        return list;
    }
    // `from` to `to` as texts, for the validation lists of numbers.
    static std::vector<std::string> Range(int from, int to) {
        std::vector<std::string> values;
        for (int i = from; i <= to; ++i) values.push_back(std::to_string(i));
        return values;
    }

    // Codes with their values (-1: a member without one), added to the code list `name`.
    CodeList& List(const std::string& name, std::initializer_list<std::pair<const char*, int32_t>> codes) {
        CodeList& list = lists[name];
        for (const auto& [code, value] : codes) list.codes[code] = value;
        return list;
    }

    const RuleDef* Rule(const std::string& name, std::vector<RuleCondition> conditions) {
        RuleDef& rule = ruleDefs[name];
        rule.conditions = std::move(conditions);
        return &rule;
    }
    // A rule of no conditions, which always holds.
    const RuleDef* Always() { return Rule("Always", {}); }
    // Some element of `item` within positions from..to is in `list`.
    const RuleDef* InList(const std::string& name, const std::string& item, const CodeList* list, int32_t from = 1,
                          int32_t to = INT32_MAX) {
        return Rule(name, {Condition(RuleKind::DataItemInList, item, list, from, to)});
    }
    // The single-valued `item` is one of `values` (in a list of its own, "List_" and the rule's name).
    const RuleDef* ItemIn(const std::string& name, const std::string& item, std::initializer_list<const char*> values) {
        CodeList& list = lists["List_" + name];
        for (const char* value : values) list.codes[value] = -1;
        return InList(name, item, &list);
    }
    // Holds on a record whose "SEX" is "2" and fails on any other.
    const RuleDef* WhenSexIs2() { return InList("SexIs2", "SEX", &List("Sex2", {{"2", 1}})); }

    GateGroups& Groups(const std::string& table, const std::string& field, const std::string& value) {
        return triggers[table][field][value];
    }
    // One trigger row, placed as the loader places it: rows with the same gate share a group only when
    // they follow each other. No rule or gate means the rule that always holds.
    void Trigger(const std::string& table, const std::string& field, const std::string& value,
                 const std::string& output, const std::string& errorCode = {}, const RuleDef* rule = nullptr,
                 const RuleDef* gate = nullptr) {
        if (rule == nullptr) rule = Always();
        if (gate == nullptr) gate = Always();
        GateGroups& groups = Groups(table, field, value);
        if (groups.empty() || groups.back().gate != gate) groups.push_back(GateGroup{gate, {}});
        groups.back().outcomes.push_back(RuleOutcome{output, errorCode, rule});
    }
    // A group of its own with the given gate and outcomes, after the trigger value's others.
    void AddGroup(const std::string& table, const std::string& field, const std::string& value, const RuleDef* gate,
                  std::vector<RuleOutcome> outcomes) {
        Groups(table, field, value).push_back(GateGroup{gate, std::move(outcomes)});
    }
    // A group of its own with an open gate and a single outcome; no rule means the rule that always holds.
    void AddOutcome(const std::string& table, const std::string& field, const std::string& value,
                    const std::string& output, const std::string& errorCode = {}, const RuleDef* rule = nullptr) {
        AddGroup(table, field, value, Always(), {RuleOutcome{output, errorCode, rule == nullptr ? Always() : rule}});
    }
};

}  // namespace quorvane::testing
