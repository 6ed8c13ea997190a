#include "refdata/referencedata.h"

#include <iterator>

#include "base/textlookup.h"
#include "refdata/loaders.h"

namespace quorvane {

namespace {
using Loader = bool (*)(ReferenceData&, const std::string&, std::string_view);
// One loader for each name of kDataFileNames, in the same order.
constexpr Loader kLoaders[] = {LoadValidationLists, LoadLists, LoadRuleDefs, LoadTriggers, LoadCombination, LoadCode};
static_assert(std::size(kLoaders) == kDataFileNames.size());
}  // namespace

bool ReferenceData::Load(const char* directory, std::string_view key) {
    // Rules point into the lists, triggers and combinations into the rules. Emptying them before the
    // tables they point into means a load stopped by an error never leaves a dangling reference.
    triggers.clear();
    combination.clear();
    ruleDefs.clear();
    // Without a folder no path is formed, and the empty one opens nothing: each table ends as for a
    // missing file.
    bool opened = true;
    for (size_t i = 0; i < kDataFileNames.size(); ++i) {
        const std::string path = directory == nullptr ? std::string() : directory + std::string(kDataFileNames[i]);
        opened = kLoaders[i](*this, path, key) && opened;
    }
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
