#pragma once
// Every table the modes consult, loaded from the six enciphered data files.

#include <boost/container/small_vector.hpp>
#include <boost/unordered_map.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/catalogue.h"
#include "model/itemnames.h"
#include "model/trace.h"
#include "refdata/lists.h"

namespace quorvane {

enum class RuleKind : int {
    DataItemInList = 0,
    NestedDataItemInList = 1,
    DGVPInList = 2,
    NestedDGVPInList = 3,
    True = 4,
    SumListValues = 5,
    SumDistinctValues = 6,
    RelDataItemInList = 7,
    AllDataItemInList = 8,
    NextDataItemInList = 9,
};

struct RuleCondition {
    RuleKind kind = RuleKind::True;
    std::string item;
    ItemKind itemKind = ItemKind::Unknown;  // catalogue kind of `item`, resolved at load
    const CodeList* list = nullptr;
    int32_t from = 0;  // positions count from 1
    int32_t to = 0;
    int16_t threshold = 0;
    // `item` resolved at load (see itemnames.h); conditions built in memory may leave it unresolved.
    bool itemResolved = false;
    NameKey itemKey{};

    // Sets `itemKind` too.
    void ResolveItem() {
        const ItemName name = ResolveItemName(item);
        itemKey = NameKey::Of(name);
        itemKind = KindOf(name);
        itemResolved = true;
    }
    ItemName ResolvedItem() const { return itemResolved ? itemKey.For(item) : ResolveItemName(item); }
};

struct RuleDef {
    std::vector<RuleCondition> conditions;
    std::string_view name = {};  // its key in the rule table, for explanations
};

// The rule comes first: the outcomes of a group are tried rule by rule, and the first one's rule then
// shares its cache line with the start of the block.
struct RuleOutcome {
    RuleOutcome() = default;
    RuleOutcome(std::string output, std::string errorCode, const RuleDef* rule)
        : rule(rule), output(std::move(output)), errorCode(std::move(errorCode)) {}

    const RuleDef* rule = nullptr;
    std::string output;
    std::string errorCode;
    // For explanations: the row's line in the plain trigger file (0 for a row of another file) and its
    // table and field as the file names them, an index into ReferenceData::triggerOrigins.
    uint32_t row = 0;
    uint32_t origin = 0;
};

struct GateGroup {
    const RuleDef* gate = nullptr;
    std::vector<RuleOutcome> outcomes;
};

// Most trigger values have a single gate: kept in the table's slot, its lookup reads no second block.
using GateGroups = boost::container::small_vector<GateGroup, 1>;
using TriggerValueMap = TextMap<GateGroups>;
using TriggerFieldMap = boost::unordered_map<std::string, TriggerValueMap>;
using CombinationTable = TextMap<std::vector<RuleOutcome>>;

// The load error: raised as `throw text` with one of these payloads, and let through to the host.
namespace load_error {
inline constexpr const char* kRuleListMissing = "InputRules - Rule list missing from list database";
inline constexpr const char* kTriggerRuleMissing = "ImportTriggers  - Rule missing from table";
inline constexpr const char* kCombinationRuleMissing = "ImportCombination - Rule missing from table";
}  // namespace load_error

// The enciphered files of a reference data folder, in the order Load reads them.
inline constexpr std::array<std::string_view, 6> kDataFileNames = {
    "ValidationLists.csv.enc",      "Lists.csv.enc",       "RuleDefs.csv.enc",
    "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};

class ReferenceData {
public:
    boost::unordered_map<std::string, std::string> code;
    ValidationListTable validationLists;
    CodeListTable lists;
    boost::unordered_map<std::string, RuleDef> ruleDefs;
    boost::unordered_map<std::string, TriggerFieldMap> triggers;
    std::vector<TriggerOrigin> triggerOrigins;  // each table and field of the trigger file, in file order
    CombinationTable combination;

    // Reads the six files from `directory` (joined directly with the file names); null is no folder,
    // in which every file is missing. True only when every file opened; one that is not a regular file
    // counts as missing. Throws `const char*` (see load_error) on an inconsistent file.
    bool Load(const char* directory, std::string_view key);

    // Lookups never insert; null when absent.
    const CodeList* FindList(std::string_view name) const;
    const ValidationList* FindValidationList(std::string_view name) const;
    const RuleDef* FindRule(std::string_view name) const;
    const TriggerValueMap* FindTriggers(std::string_view table, std::string_view field) const;
    const GateGroups* FindGroups(std::string_view table, std::string_view field, std::string_view value) const;
    const std::vector<RuleOutcome>* FindCombination(std::string_view procedure) const;
    const std::string* FindCode(std::string_view hrg) const;
};

// Trigger value lookup inside one table and field; null when absent.
const GateGroups* FindGroups(const TriggerValueMap& map, std::string_view value);

}  // namespace quorvane
