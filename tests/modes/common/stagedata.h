#pragma once
// Reference data built in memory for the grouping stage tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/catalogue.h"
#include "refdata/ruleengine.h"
#include "support/rulecondition.h"

namespace quorvane::testing {

// An error of the episode section, compared field by field.
inline void ExpectError(const GroupingError& error, MessageCode messageCode, const std::string& field,
                        const std::string& value, const std::string& index) {
    EXPECT_EQ(error.messageCode, messageCode);
    EXPECT_EQ(error.field, field);
    EXPECT_EQ(error.value, value);
    EXPECT_EQ(error.index, index);
    EXPECT_EQ(error.section, ErrorSection::Episode);
}

struct StageData {
    ReferenceData data;
    ApproachSiteLists approachSite;

    // Approach and site codes every fixture shares.
    StageData() {
        List("Approach", {{"AP1", 1}, {"AP2", 1}});
        List("Site", {{"ST1", 1}});
        approachSite = {data.FindList("Approach"), data.FindList("Site")};
    }

    CodeList& List(const std::string& name, std::initializer_list<std::pair<const char*, int32_t>> codes) {
        CodeList& list = data.lists[name];
        for (const auto& [code, value] : codes) list.codes[code] = value;
        return list;
    }

    const RuleDef* Rule(const std::string& name, std::vector<RuleCondition> conditions) {
        RuleDef& rule = data.ruleDefs[name];
        rule.conditions = std::move(conditions);
        return &rule;
    }

    // A rule that holds on a record whose "SEX" is "2" and fails on any other.
    const RuleDef* WhenSexIs2() {
        return Rule("SexIs2", {Condition(RuleKind::DataItemInList, "SEX", &List("Sex2", {{"2", 1}}))});
    }
    const RuleDef* Always() { return Rule("Always", {}); }

    GateGroups& Groups(const std::string& table, const std::string& field, const std::string& value) {
        return data.triggers[table][field][value];
    }

    // One group with the given gate and outcomes, appended to the trigger value's list.
    void AddGroup(const std::string& table, const std::string& field, const std::string& value, const RuleDef* gate,
                  std::vector<RuleOutcome> outcomes) {
        Groups(table, field, value).push_back(GateGroup{gate, std::move(outcomes)});
    }

    // One group with an open gate and a single outcome.
    void AddOutcome(const std::string& table, const std::string& field, const std::string& value,
                    const std::string& output, const std::string& errorCode, const RuleDef* rule) {
        AddGroup(table, field, value, Always(), {RuleOutcome{output, errorCode, rule}});
    }
};

}  // namespace quorvane::testing
