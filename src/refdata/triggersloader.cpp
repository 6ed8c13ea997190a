#include "base/shortbytes.h"
#include "refdata/loaders.h"
#include "refdata/rowreader.h"

namespace quorvane {
namespace {

// The index of a table and field in the origins, added when new. Rows come table by table, so the last
// one found nearly always answers.
uint32_t OriginOf(std::vector<TriggerOrigin>& origins, const std::string& table, const std::string& field,
                  uint32_t& last) {
    if (last < origins.size() && origins[last].table == table && origins[last].field == field) return last;
    for (uint32_t i = 0; i < origins.size(); ++i) {
        if (origins[i].table == table && origins[i].field == field) return last = i;
    }
    origins.push_back(TriggerOrigin{table, field});
    return last = static_cast<uint32_t>(origins.size() - 1);
}

}  // namespace

bool LoadTriggers(ReferenceData& data, const std::string& path, std::string_view key) {
    data.triggers.clear();
    data.triggerOrigins.clear();
    uint32_t lastOrigin = 0;
    const auto atLeastEight = [](int count) { return count >= 8; };
    return ReadRows(
        path, key, ReaderOptions{true}, atLeastEight, [&](const std::vector<std::string>& fields, uint32_t line) {
            if (fields[4].empty()) return;
            const RuleDef* rule = data.FindRule(fields[3]);
            const RuleDef* gate = data.FindRule(fields[6]);
            if (rule == nullptr || gate == nullptr) throw load_error::kTriggerRuleMissing;
            const bool combinationField =
                (StartsWith(fields[0], "Core") || StartsWith(fields[0], "URad")) && fields[1] == "Combination";
            GateGroups& groups =
                data.triggers[fields[0]][combinationField ? std::string("OPCS") : fields[1]][fields[2]];
            if (groups.empty() || groups.back().gate != gate) groups.push_back(GateGroup{gate, {}});
            RuleOutcome& outcome = groups.back().outcomes.emplace_back(fields[4], fields[7], rule);
            outcome.row = line;
            outcome.origin = OriginOf(data.triggerOrigins, fields[0], fields[1], lastOrigin);
        });
}

}  // namespace quorvane
