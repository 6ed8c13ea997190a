#include "refdata/compiledclassification.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "refdata/classificationbuilder.h"
#include "support/generateddata.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

// Every table of the data selected, with the references the builder gave for them.
struct Selection {
    std::vector<std::pair<const ValidationList*, ValidationRef>> validationLists;
    std::vector<std::pair<const CodeList*, ListRef>> lists;
    std::vector<std::pair<const TriggerValueMap*, TriggerRef>> triggers;
    TriggerRef combination;
    CompiledClassification compiled;
};

Selection SelectEverything(const ReferenceData& data) {
    ClassificationBuilder builder(data);
    builder.SelectEverything();
    Selection selection;
    // Selected again, each gives the reference it got the first time.
    for (const auto& [name, list] : data.validationLists)
        selection.validationLists.emplace_back(&list, builder.ValidationList(name).value());
    for (const auto& [name, list] : data.lists) selection.lists.emplace_back(&list, builder.List(name).value());
    for (const auto& [table, fields] : data.triggers)
        for (const auto& [field, values] : fields)
            selection.triggers.emplace_back(&values, builder.Triggers(table, field).value());
    selection.combination = builder.Combination();
    selection.compiled = builder.Compile();
    return selection;
}

// Every text a table of `data` names as a key, an output or an error code.
std::set<std::string> TextsOf(const ReferenceData& data) {
    std::set<std::string> texts;
    const auto outcomeTexts = [&](const std::vector<RuleOutcome>& outcomes) {
        for (const RuleOutcome& outcome : outcomes) texts.insert({outcome.output, outcome.errorCode});
    };
    for (const auto& [name, list] : data.validationLists)
        list.values.ForEach([&](std::string_view value) { texts.emplace(value); });
    for (const auto& [name, list] : data.lists)
        list.codes.ForEach([&](std::string_view code, int32_t) { texts.emplace(code); });
    for (const auto& [table, fields] : data.triggers)
        for (const auto& [field, values] : fields)
            values.ForEach([&](std::string_view value, const GateGroups& groups) {
                texts.emplace(value);
                for (const GateGroup& group : groups) outcomeTexts(group.outcomes);
            });
    data.combination.ForEach([&](std::string_view code, const std::vector<RuleOutcome>& outcomes) {
        texts.emplace(code);
        outcomeTexts(outcomes);
    });
    return texts;
}

// Compares the compiled answers with the tables', keeping the first few differences.
class Comparison {
public:
    Comparison(const Selection& selection) : compiled_(selection.compiled) {
        for (const auto& [list, ref] : selection.lists) listTables_[list] = ref.table;
    }

    void Differ(const std::string& what) {
        if (++differences_ <= 10) report_ << what << "\n";
    }
    int Differences() const { return differences_; }
    std::string Report() const { return report_.str(); }

    void Rule(const std::string& where, RuleRef got, const RuleDef* want) {
        if (want == nullptr || want->conditions.empty()) {
            if (got != (want == nullptr ? kNoRule : kAlwaysRule)) Differ(where + ": rule");
            return;
        }
        const CompiledConditions conditions = compiled_.Conditions(got);
        if (conditions.size() != want->conditions.size()) return Differ(where + ": condition count");
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            const CompiledCondition& c = conditions[i];
            const RuleCondition& w = want->conditions[i];
            const ItemName item = w.ResolvedItem();
            const ItemKind kind = w.itemKind != ItemKind::Unknown ? w.itemKind : KindOf(item);
            const uint32_t list = w.list == nullptr ? kNoTable : listTables_.at(w.list);
            if (c.kind != w.kind || c.itemKind != kind || c.slot != item.slot || c.list != list || c.from != w.from ||
                c.to != w.to || c.threshold != w.threshold || c.source != &w)
                Differ(where + ": condition " + std::to_string(i));
        }
    }

    void Outcomes(const std::string& where, CompiledOutcomes got, const std::vector<RuleOutcome>& want) {
        if (got.size() != want.size()) return Differ(where + ": outcome count");
        for (std::size_t i = 0; i < got.size(); ++i) {
            const CompiledOutcome& outcome = got[i];
            if (outcome.Output() != want[i].output || outcome.ErrorCode() != want[i].errorCode ||
                outcome.outputCode != compiled_.Resolve(want[i].output).id || outcome.source != &want[i])
                Differ(where + ": outcome " + std::to_string(i));
            Rule(where + ": outcome " + std::to_string(i), outcome.rule, want[i].rule);
        }
    }

    void Groups(const std::string& where, CompiledGroups got, const GateGroups* want) {
        if (want == nullptr) {
            if (!got.empty()) Differ(where + ": groups where the table has none");
            return;
        }
        if (got.size() != want->size()) return Differ(where + ": group count");
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string group = where + ": group " + std::to_string(i);
            Rule(group + " gate", got[i].gate, (*want)[i].gate);
            Outcomes(group, compiled_.Outcomes(got[i]), (*want)[i].outcomes);
        }
    }

private:
    const CompiledClassification& compiled_;
    std::unordered_map<const CodeList*, uint32_t> listTables_;
    int differences_ = 0;
    std::ostringstream report_;
};

TEST(CompiledClassification, AnswersAsTheTablesForEveryCodeAndTable) {
    const ReferenceData& data = testing::GeneratedReferenceData();
    const Selection selection = SelectEverything(data);
    const CompiledClassification& compiled = selection.compiled;
    Comparison compare(selection);

    std::set<std::string> named = TextsOf(data);
    std::set<std::string> texts = named;
    for (const char* absent : {"", "NOPE", "i210", "I21", "LONGER THAN SEVEN", "A000+Y000+Z000"}) texts.insert(absent);
    // Outputs and error codes are codes only where a table names them as keys.
    std::unordered_map<CodeId, std::string> textOfId;
    std::size_t mostTables = 0;
    for (const std::string& text : texts) {
        const ResolvedCode code = compiled.Resolve(text);
        std::size_t tables = 0;
        bool isKey = false;
        for (const auto& [list, ref] : selection.validationLists) {
            isKey = isKey || list->Contains(text);
            if (code.In(ref) != list->Contains(text)) compare.Differ(text + ": validation");
        }
        for (const auto& [list, ref] : selection.lists) {
            const int32_t* want = list->Find(text);
            const int32_t* got = compiled.Value(code.id, ref);
            tables += want != nullptr;
            if ((want == nullptr) != (got == nullptr) || (want != nullptr && *want != *got) ||
                compiled.Contains(code.id, ref) != (want != nullptr))
                compare.Differ(text + ": list value");
        }
        for (const auto& [triggers, ref] : selection.triggers) {
            const GateGroups* want = triggers->Find(text);
            tables += want != nullptr;
            compare.Groups(text + ": triggers", compiled.Groups(code.id, ref), want);
        }
        const std::vector<RuleOutcome>* combination = data.FindCombination(text);
        tables += combination != nullptr;
        const CompiledGroups groups = compiled.Groups(code.id, selection.combination);
        if (combination == nullptr) {
            if (!groups.empty()) compare.Differ(text + ": a combination the table lacks");
        } else if (groups.size() != 1 || groups[0].gate != kAlwaysRule) {
            compare.Differ(text + ": combination group");
        } else {
            compare.Outcomes(text + ": combination", compiled.Outcomes(groups[0]), *combination);
        }
        isKey = isKey || tables > 0;
        mostTables = std::max(mostTables, tables);
        if (isKey != (code.id != kNoCode)) compare.Differ(text + ": has a code id");
        if (code.id != kNoCode && !textOfId.emplace(code.id, text).second) compare.Differ(text + ": shares its id");
        if (code.id != kNoCode && code.id >= compiled.CodeCount()) compare.Differ(text + ": id out of range");
    }
    EXPECT_EQ(compare.Differences(), 0) << compare.Report();
    EXPECT_EQ(textOfId.size(), compiled.CodeCount());
    // The data exercise the facts kept past a record's own.
    EXPECT_GT(mostTables, 7u);
}

// A small classification built in memory, for the cases the generator does not make.
class SmallClassification : public ::testing::Test {
protected:
    SmallClassification() {
        data.lists["Hier"].codes["P1"] = 5;
        data.lists["Read"].codes["LONGCODE1"] = -1;
        data.lists["Unused"].codes["ONLYHERE"] = 1;
        RuleDef& reads = data.ruleDefs["Reads"];
        reads.conditions.push_back(
            testing::Condition(RuleKind::DataItemInList, "Procedure", &data.lists["Read"], 2, 9, 3));
        reads.conditions.push_back(testing::Condition(RuleKind::True, "", nullptr));
        const RuleDef* empty = &data.ruleDefs["Empty"];
        GateGroups& groups = data.triggers["Core1"]["OPCS"]["P1"];
        groups.push_back(GateGroup{empty, {RuleOutcome("AA01A", "", &data.ruleDefs["Reads"])}});
        groups.push_back(GateGroup{nullptr, {RuleOutcome("A LONG OUTPUT", "A LONG ERROR", nullptr)}});
        data.combination["P1"].push_back(RuleOutcome("P1+Z1", "", empty));
        data.validationLists["OPCS"].values.insert("P1");
        data.validationLists["SEX"].values.insert("1");
    }

    ReferenceData data;
};

TEST_F(SmallClassification, SelectsNamedTablesAndTheListsTheirRulesRead) {
    ClassificationBuilder builder(data);
    EXPECT_FALSE(builder.List("Missing"));
    EXPECT_FALSE(builder.Triggers("Core1", "ICD"));
    EXPECT_FALSE(builder.ValidationList("AGE"));
    const ListRef hier = builder.List("Hier").value();
    EXPECT_EQ(builder.List("Hier").value().table, hier.table);
    const TriggerRef core = builder.Triggers("Core1", "OPCS").value();
    const ValidationRef opcs = builder.ValidationList("OPCS").value();
    const TriggerRef combination = builder.Combination();
    const CompiledClassification compiled = builder.Compile();

    const ResolvedCode p1 = compiled.Resolve("P1");
    ASSERT_NE(p1.id, kNoCode);
    EXPECT_TRUE(p1.In(opcs));
    EXPECT_EQ(*compiled.Value(p1.id, hier), 5);
    // "Read" is compiled for the rule that reads it, though no mode named it; "Unused" and "SEX" are not.
    const CompiledGroups groups = compiled.Groups(p1.id, core);
    ASSERT_EQ(groups.size(), 2u);
    const CompiledOutcome& first = compiled.Outcomes(groups[0]).front();
    const CompiledConditions reads = compiled.Conditions(first.rule);
    ASSERT_EQ(reads.size(), 2u);
    const ResolvedCode longCode = compiled.Resolve("LONGCODE1");
    EXPECT_EQ(*compiled.Value(longCode.id, ListRef{reads[0].list}), -1);
    EXPECT_EQ(reads[0].slot, kSlot_Procedure);
    EXPECT_EQ(reads[0].itemKind, ItemKind::Array);
    EXPECT_EQ(reads[0].threshold, 3);
    EXPECT_EQ(reads[1].list, kNoTable);
    EXPECT_EQ(compiled.Resolve("ONLYHERE").id, kNoCode);
    EXPECT_EQ(compiled.Resolve("1").id, kNoCode);
    EXPECT_EQ(compiled.CodeCount(), 2u);
    // The combination's outputs are codes only where a table names them.
    const CompiledGroups combined = compiled.Groups(p1.id, combination);
    ASSERT_EQ(combined.size(), 1u);
    EXPECT_EQ(compiled.Outcomes(combined[0]).front().Output(), "P1+Z1");
    EXPECT_EQ(compiled.Outcomes(combined[0]).front().outputCode, kNoCode);
}

TEST_F(SmallClassification, KeepsRulesWithoutConditionsMissingRulesAndLongTexts) {
    ClassificationBuilder builder(data);
    const TriggerRef core = builder.Triggers("Core1", "OPCS").value();
    const CompiledClassification compiled = builder.Compile();
    const CompiledGroups groups = compiled.Groups(compiled.Resolve("P1").id, core);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].gate, kAlwaysRule);
    EXPECT_EQ(groups[1].gate, kNoRule);
    EXPECT_TRUE(compiled.Conditions(kAlwaysRule).empty());
    EXPECT_TRUE(compiled.Conditions(kNoRule).empty());
    const CompiledOutcome& outcome = compiled.Outcomes(groups[1]).front();
    EXPECT_EQ(outcome.rule, kNoRule);
    EXPECT_EQ(outcome.Output(), "A LONG OUTPUT");
    EXPECT_EQ(outcome.ErrorCode(), "A LONG ERROR");
    EXPECT_TRUE(compiled.Groups(kNoCode, core).empty());
    EXPECT_EQ(compiled.Value(kNoCode, ListRef{0}), nullptr);
}

// A value named without rows, as a preparation's requirements may name one, has no groups, and the
// groups of the values beside it are as they were.
TEST_F(SmallClassification, AValueWithoutRowsHasNoGroups) {
    data.triggers["Core1"]["OPCS"]["P2"];
    ClassificationBuilder builder(data);
    const TriggerRef core = builder.Triggers("Core1", "OPCS").value();
    const CompiledClassification compiled = builder.Compile();
    const CodeId p2 = compiled.Resolve("P2").id;
    ASSERT_NE(p2, kNoCode);
    EXPECT_TRUE(compiled.Groups(p2, core).empty());
    const CompiledGroups p1 = compiled.Groups(compiled.Resolve("P1").id, core);
    ASSERT_EQ(p1.size(), 2u);
    EXPECT_EQ(compiled.Outcomes(p1[0]).front().Output(), "AA01A");
}

TEST(ClassificationBuilder, RefusesMoreValidationListsThanACodeHasBits) {
    ReferenceData data;
    for (uint32_t i = 0; i <= kMostValidationLists; ++i) data.validationLists["L" + std::to_string(i)];
    ClassificationBuilder builder(data);
    for (uint32_t i = 0; i < kMostValidationLists; ++i)
        EXPECT_EQ(builder.ValidationList("L" + std::to_string(i)).value().bit, i);
    EXPECT_THROW(builder.ValidationList("L" + std::to_string(kMostValidationLists)), std::length_error);
    EXPECT_EQ(builder.ValidationList("L0").value().bit, 0u);
}

}  // namespace
}  // namespace quorvane
