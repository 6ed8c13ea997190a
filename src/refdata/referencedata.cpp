#include "refdata/referencedata.h"

#include "refdata/loaders.h"
#include "refdata/textlookup.h"

namespace quorvane {

bool ReferenceData::Load(const std::string& directory, std::string_view key) {
    // Rules point into the lists, triggers and combinations into the rules. Emptying them before the
    // tables they point into means a load stopped by an error never leaves a dangling reference.
    triggers.clear();
    combination.clear();
    ruleDefs.clear();
    bool opened = LoadValidationLists(*this, directory + "ValidationLists.csv.enc", key);
    opened = LoadLists(*this, directory + "Lists.csv.enc", key) && opened;
    opened = LoadRuleDefs(*this, directory + "RuleDefs.csv.enc", key) && opened;
    opened = LoadTriggers(*this, directory + "TriggerAndRulesToHrg.csv.enc", key) && opened;
    opened = LoadCombination(*this, directory + "Combination.csv.enc", key) && opened;
    opened = LoadCode(*this, directory + "Code.csv.enc", key) && opened;
    return opened;
}

const CodeList* ReferenceData::FindList(std::string_view name) const { return FindValue(lists, name); }

const ValidationList* ReferenceData::FindValidationList(std::string_view name) const {
    return FindValue(validationLists, name);
}

const RuleDef* ReferenceData::FindRule(std::string_view name) const { return FindValue(ruleDefs, name); }

const TriggerValueMap* ReferenceData::FindTriggers(std::string_view table, std::string_view field) const {
    const TriggerFieldMap* fields = FindValue(triggers, table);
    return fields == nullptr ? nullptr : FindValue(*fields, field);
}

const GateGroups* ReferenceData::FindGroups(std::string_view table, std::string_view field,
                                            std::string_view value) const {
    const TriggerValueMap* map = FindTriggers(table, field);
    return map == nullptr ? nullptr : quorvane::FindGroups(*map, value);
}

const std::vector<RuleOutcome>* ReferenceData::FindCombination(std::string_view procedure) const {
    return combination.Find(procedure);
}

const std::string* ReferenceData::FindCode(std::string_view hrg) const { return FindValue(code, hrg); }

const GateGroups* FindGroups(const TriggerValueMap& map, std::string_view value) { return map.Find(value); }

}  // namespace quorvane
