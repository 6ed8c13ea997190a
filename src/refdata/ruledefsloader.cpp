#include <array>
#include <cstdint>
#include <optional>

#include "base/numbers.h"
#include "refdata/loaders.h"
#include "refdata/rowreader.h"

namespace quorvane {
namespace {

constexpr std::array<std::string_view, 10> kKindNames = {
    "DataItemInList", "NestedDataItemInList", "DGVPInList",        "NestedDGVPInList",  "True",
    "SumListValues",  "SumDistinctValues",    "RelDataItemInList", "AllDataItemInList", "NextDataItemInList",
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::optional<RuleKind> ParseKind(std::string_view text) {
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (EqualsIgnoringCase(text, kKindNames[i])) return static_cast<RuleKind>(i);
    return std::nullopt;
}

// The low 16 bits as a signed value.
int16_t Low16(int32_t value) {
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    return static_cast<int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}

// What a row with an empty position or list column takes: the previous row's value. Before any row
// sets them, the window is the whole array and there is no list (which holds no code).
struct CarriedColumns {
    int32_t from = 1;
    int32_t to = INT32_MAX;
    const CodeList* list = nullptr;
};

}  // namespace

bool LoadRuleDefs(ReferenceData& data, const std::string& path, std::string_view key) {
    data.ruleDefs.clear();
    CarriedColumns carried;
    return ReadRows(path, key, {}, FieldCount(7), [&](const std::vector<std::string>& fields) {
        const std::optional<RuleKind> kind = ParseKind(fields[1]);
        if (!kind || fields[0].empty()) return;

        RuleCondition condition;
        condition.kind = *kind;
        condition.item = fields[2];
        if (condition.item == "Diagnosis" && fields[6].find("_CC") != std::string::npos) condition.item = "DiagnosisCC";
        if (condition.item == "EpiDur" && fields[4] == "4") condition.item = "EpiDurArray";
        condition.ResolveItem();

        const std::optional<int32_t> from = fields[3].empty() ? std::nullopt : StrictInt(fields[3]);
        const std::optional<int32_t> to = fields[4].empty() ? std::nullopt : StrictInt(fields[4]);
        const std::optional<int32_t> threshold = fields[5].empty() ? std::nullopt : StrictInt(fields[5]);
        if ((!fields[3].empty() && !from) || (!fields[4].empty() && !to) || (!fields[5].empty() && !threshold)) {
            carried.from = 1;
            carried.to = 1;
        } else {
            if (from) carried.from = *from;
            if (to) carried.to = *to;
            if (threshold) condition.threshold = Low16(*threshold);
        }
        condition.from = carried.from;
        condition.to = carried.to;

        if (!fields[6].empty() && fields[6] != "Default") {
            carried.list = data.FindList(fields[6]);
            if (carried.list == nullptr) throw load_error::kRuleListMissing;
        }
        condition.list = carried.list;
        const auto [rule, added] = data.ruleDefs.try_emplace(fields[0]);
        if (added) rule->second.name = rule->first;
        rule->second.conditions.push_back(std::move(condition));
    });
}

}  // namespace quorvane
