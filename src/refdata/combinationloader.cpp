#include "refdata/loaders.h"
#include "refdata/rowreader.h"

namespace quorvane {

bool LoadCombination(ReferenceData& data, const std::string& path, std::string_view key) {
    data.combination.clear();
    return ReadRows(path, key, ReaderOptions{true}, FieldCount(3), [&](const std::vector<std::string>& fields) {
        if (fields[0].empty()) return;
        const RuleDef* rule = data.FindRule(fields[1]);
        if (rule == nullptr) throw load_error::kCombinationRuleMissing;
        data.combination[fields[0]].push_back(RuleOutcome{fields[2], std::string(), rule});
    });
}

}  // namespace quorvane
