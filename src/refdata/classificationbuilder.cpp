#include "refdata/classificationbuilder.h"

#include <algorithm>
#include <stdexcept>

#include "base/textlookup.h"

namespace quorvane {

std::optional<ValidationRef> ClassificationBuilder::ValidationList(std::string_view name) {
    const quorvane::ValidationList* list = data_->FindValidationList(name);
    if (list == nullptr) return std::nullopt;
    const auto known = std::find(validationLists_.begin(), validationLists_.end(), list);
    if (known != validationLists_.end()) return ValidationRef{static_cast<uint32_t>(known - validationLists_.begin())};
    if (validationLists_.size() == kMostValidationLists) throw std::length_error("too many validation lists");
    validationLists_.push_back(list);
    return ValidationRef{static_cast<uint32_t>(validationLists_.size() - 1)};
}

std::optional<ListRef> ClassificationBuilder::List(std::string_view name) {
    const CodeList* list = data_->FindList(name);
    if (list == nullptr) return std::nullopt;
    return ListRef{TableOf(Kind::List, list)};
}

std::optional<TriggerRef> ClassificationBuilder::Triggers(std::string_view table, std::string_view field) {
    const TriggerValueMap* triggers = data_->FindTriggers(table, field);
    if (triggers == nullptr) return std::nullopt;
    return TriggerRef{TableOf(Kind::Triggers, triggers)};
}

TriggerRef ClassificationBuilder::Combination() { return TriggerRef{TableOf(Kind::Combination, &data_->combination)}; }

void ClassificationBuilder::SelectEverything() {
    for (const auto& [name, list] : data_->validationLists) ValidationList(name);
    for (const auto& [name, list] : data_->lists) List(name);
    for (const auto& [table, fields] : data_->triggers)
        for (const auto& [field, values] : fields) Triggers(table, field);
    Combination();
}

uint32_t ClassificationBuilder::TableOf(Kind kind, const void* source) {
    const auto [known, added] = tableIds_.try_emplace(source, static_cast<uint32_t>(tables_.size()));
    if (added) tables_.push_back(Table{kind, source});
    return known->second;
}

// One compilation: the builder's tables, with the code lists its rules read added as they are met.
class ClassificationCompiler {
public:
    using Kind = ClassificationBuilder::Kind;
    using Table = ClassificationBuilder::Table;

    explicit ClassificationCompiler(const ClassificationBuilder& builder)
        : builder_(builder), tables_(builder.tables_), tableIds_(builder.tableIds_) {}

    CompiledClassification Run() {
        ReserveForSelected();
        // The facts come table by table, so each code's come in table order. Only the selected tables'
        // rules add tables, and those come after every selected one.
        const std::size_t selected = tables_.size();
        for (uint32_t t = 0; t < tables_.size(); ++t) {
            if (t == selected) ReserveForLists(selected);
            const Table table = tables_[t];  // compiling rules may add tables
            switch (table.kind) {
                case Kind::Triggers:
                    static_cast<const TriggerValueMap*>(table.source)
                        ->ForEach([&](std::string_view code, const GateGroups& groups) {
                            AddFact(code, t, groups.empty() ? kNoGroups : static_cast<int32_t>(AddGroups(groups)));
                        });
                    break;
                case Kind::Combination:
                    static_cast<const CombinationTable*>(table.source)
                        ->ForEach([&](std::string_view code, const std::vector<RuleOutcome>& outcomes) {
                            AddFact(code, t, static_cast<int32_t>(AddCombination(outcomes)));
                        });
                    break;
                case Kind::List:
                    static_cast<const CodeList*>(table.source)
                        ->codes.ForEach([&](std::string_view code, int32_t value) { AddFact(code, t, value); });
                    break;
            }
        }
        for (uint32_t bit = 0; bit < builder_.validationLists_.size(); ++bit)
            builder_.validationLists_[bit]->values.ForEach(
                [&](std::string_view value) { Intern(value)->validLists |= 1u << bit; });
        for (CompiledOutcome& outcome : out_.outcomes_) outcome.outputCode = out_.Resolve(outcome.Output()).id;
        out_.conditions_.shrink_to_fit();
        FillRecords();
        return std::move(out_);
    }

private:
    struct Fact {
        CodeId code;
        uint32_t table;
        int32_t value;
    };

    ResolvedCode* Intern(std::string_view text) {
        const auto [code, added] = out_.directory_.try_emplace(text);
        if (added) code->id = codeCount_++;
        return code;
    }

    void AddFact(std::string_view code, uint32_t table, int32_t value) {
        facts_.push_back(Fact{Intern(code)->id, table, value});
    }

    RuleRef RuleOf(const RuleDef* rule) {
        if (rule == nullptr) return kNoRule;
        if (rule->conditions.empty()) return kAlwaysRule;
        const auto [known, added] = rules_.try_emplace(rule, static_cast<RuleRef>(out_.conditions_.size()));
        if (!added) return known->second;
        const std::size_t count = rule->conditions.size();
        for (std::size_t i = 0; i < count; ++i) {
            const RuleCondition& condition = rule->conditions[i];
            const ItemName item = condition.ResolvedItem();
            const ItemKind kind = condition.itemKind != ItemKind::Unknown ? condition.itemKind : KindOf(item);
            const uint32_t list = condition.list == nullptr ? kNoTable : ListTable(condition.list);
            out_.conditions_.push_back(CompiledCondition{condition.kind, kind, item.slot, list, condition.from,
                                                         condition.to, condition.threshold,
                                                         static_cast<uint32_t>(count - 1 - i), &condition});
        }
        return known->second;
    }

    uint32_t ListTable(const CodeList* list) {
        const auto [known, added] = tableIds_.try_emplace(list, static_cast<uint32_t>(tables_.size()));
        if (added) tables_.push_back(Table{Kind::List, list});
        return known->second;
    }

    uint32_t AddOutcomes(const std::vector<RuleOutcome>& outcomes) {
        const auto first = static_cast<uint32_t>(out_.outcomes_.size());
        for (const RuleOutcome& outcome : outcomes)
            out_.outcomes_.push_back(CompiledOutcome{RuleOf(outcome.rule), kNoCode, ShortText(outcome.output),
                                                     ShortText(outcome.errorCode), &outcome});
        return first;
    }

    uint32_t AddGroups(const GateGroups& groups) {
        const auto first = static_cast<uint32_t>(out_.groups_.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const GateGroup& group = groups[i];
            const RuleRef gate = RuleOf(group.gate);
            const uint32_t firstOutcome = AddOutcomes(group.outcomes);
            out_.groups_.push_back(CompiledGroup{gate, firstOutcome, static_cast<uint32_t>(group.outcomes.size()),
                                                 static_cast<uint32_t>(groups.size() - 1 - i)});
        }
        return first;
    }

    uint32_t AddCombination(const std::vector<RuleOutcome>& outcomes) {
        const auto first = static_cast<uint32_t>(out_.groups_.size());
        const uint32_t firstOutcome = AddOutcomes(outcomes);
        out_.groups_.push_back(CompiledGroup{kAlwaysRule, firstOutcome, static_cast<uint32_t>(outcomes.size()), 0});
        return first;
    }

    // Room for what the selected tables hold, so that nothing the classification keeps is grown by
    // doubling: preparation's memory is what it leaves behind, the room it freed included.
    void ReserveForSelected() {
        std::size_t facts = 0, groups = 0, outcomes = 0;
        const auto count = [&](const std::vector<RuleOutcome>& all) { outcomes += all.size(); };
        for (const Table& table : tables_) {
            switch (table.kind) {
                case Kind::Triggers: {
                    const auto& triggers = *static_cast<const TriggerValueMap*>(table.source);
                    facts += triggers.size();
                    triggers.ForEach([&](std::string_view, const GateGroups& entry) {
                        groups += entry.size();
                        for (const GateGroup& group : entry) count(group.outcomes);
                    });
                    break;
                }
                case Kind::Combination: {
                    const auto& combination = *static_cast<const CombinationTable*>(table.source);
                    facts += combination.size();
                    groups += combination.size();
                    combination.ForEach([&](std::string_view, const std::vector<RuleOutcome>& all) { count(all); });
                    break;
                }
                case Kind::List:
                    facts += static_cast<const CodeList*>(table.source)->codes.size();
                    break;
            }
        }
        facts_.reserve(facts);
        out_.groups_.reserve(groups);
        out_.outcomes_.reserve(outcomes);
    }

    void ReserveForLists(std::size_t from) {
        std::size_t facts = facts_.size();
        for (std::size_t t = from; t < tables_.size(); ++t)
            facts += static_cast<const CodeList*>(tables_[t].source)->codes.size();
        facts_.reserve(facts);
    }

    // Each code's facts to its record, in the order they came: the first in place, the rest to the overflow.
    void FillRecords() {
        using Record = CompiledClassification::CodeRecord;
        out_.records_.assign(codeCount_, Record{});
        for (const Fact& fact : facts_) ++out_.records_[fact.code].factCount;
        std::size_t overflow = 0;
        for (Record& record : out_.records_) {
            record.overflow = static_cast<uint32_t>(overflow);
            if (record.factCount > Record::kInlineFacts) overflow += record.factCount - Record::kInlineFacts;
        }
        out_.overflow_.resize(overflow);
        std::vector<uint32_t> placed(codeCount_, 0);
        for (const Fact& fact : facts_) {
            Record& record = out_.records_[fact.code];
            const uint32_t i = placed[fact.code]++;
            const CompiledClassification::Fact answer{fact.table, fact.value};
            if (i < Record::kInlineFacts)
                record.facts[i] = answer;
            else
                out_.overflow_[record.overflow + i - Record::kInlineFacts] = answer;
        }
        std::vector<Fact>().swap(facts_);
    }

    const ClassificationBuilder& builder_;
    std::vector<Table> tables_;
    std::unordered_map<const void*, uint32_t> tableIds_;
    std::unordered_map<const RuleDef*, RuleRef> rules_;
    std::vector<Fact> facts_;
    CodeId codeCount_ = 0;
    CompiledClassification out_;
};

CompiledClassification ClassificationBuilder::Compile() const { return ClassificationCompiler(*this).Run(); }

}  // namespace quorvane
