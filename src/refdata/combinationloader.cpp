#include "refdata/encryptedcsvreader.h"
#include "refdata/loaders.h"

namespace quorvane {

bool LoadCombination(ReferenceData& data, const std::string& path, std::string_view key) {
    data.combination.clear();
    EncryptedCsvReader reader;
    if (!reader.Open(path, key, ReaderOptions{true})) return false;
    while (reader.NextRecord() == 3) {
        const auto& fields = reader.Fields();
        if (fields[0].empty()) continue;
        const RuleDef* rule = data.FindRule(fields[1]);
        if (rule == nullptr) throw load_error::kCombinationRuleMissing;
        data.combination[fields[0]].push_back(RuleOutcome{fields[2], std::string(), rule});
    }
    return true;
}

}  // namespace quorvane
