#include "base/shortbytes.h"
#include "refdata/loaders.h"
#include "refdata/rowreader.h"

namespace quorvane {

bool LoadTriggers(ReferenceData& data, const std::string& path, std::string_view key) {
    data.triggers.clear();
    const auto atLeastEight = [](int count) { return count >= 8; };
    return ReadRows(path, key, ReaderOptions{true}, atLeastEight, [&](const std::vector<std::string>& fields) {
        if (fields[4].empty()) return;
        const RuleDef* rule = data.FindRule(fields[3]);
        const RuleDef* gate = data.FindRule(fields[6]);
        if (rule == nullptr || gate == nullptr) throw load_error::kTriggerRuleMissing;
        const bool combinationField =
            (StartsWith(fields[0], "Core") || StartsWith(fields[0], "URad")) && fields[1] == "Combination";
        GateGroups& groups = data.triggers[fields[0]][combinationField ? std::string("OPCS") : fields[1]][fields[2]];
        if (groups.empty() || groups.back().gate != gate) groups.push_back(GateGroup{gate, {}});
        groups.back().outcomes.push_back(RuleOutcome{fields[4], fields[7], rule});
    });
}

}  // namespace quorvane
