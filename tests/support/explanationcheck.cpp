#include "support/explanationcheck.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <string_view>

namespace quorvane::testing {
namespace {

using Fields = std::vector<std::string>;

// Records by the physical line they start on, read as the data files are: a double quotation mark
// switches quoting, a line feed outside quotes ends a record, and every line feed counts as a line.
std::map<uint32_t, Fields> RecordsByLine(const std::string& text, bool header) {
    std::map<uint32_t, Fields> records;
    uint32_t line = 1;
    size_t i = 0;
    if (header) {
        i = text.find('\n');
        if (i == std::string::npos) return records;
        ++i;
        line = 2;
    }
    while (i < text.size()) {
        const uint32_t start = line;
        Fields fields(1);
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n') ++line;
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == ',') {
                fields.emplace_back();
            } else if (!quoted && c == '\n') {
                ++i;
                break;
            } else {
                fields.back().push_back(c);
            }
        }
        records.emplace(start, std::move(fields));
    }
    return records;
}

using Condition = ExplanationCheck::Condition;

bool IsKind(std::string kind) {
    for (char& c : kind) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* known :
         {"dataiteminlist", "nesteddataiteminlist", "dgvpinlist", "nesteddgvpinlist", "true", "sumlistvalues",
          "sumdistinctvalues", "reldataiteminlist", "alldataiteminlist", "nextdataiteminlist"})
        if (kind == known) return true;
    return false;
}

// Each rule's conditions as the rule engine holds them: rows of seven fields up to the first other
// row, rows of an unknown kind left out, and an empty or "Default" list keeping the one before.
std::map<std::string, std::vector<Condition>> Rules(const std::string& text) {
    std::map<std::string, std::vector<Condition>> rules;
    std::string list;
    for (const auto& [line, fields] : RecordsByLine(text, false)) {
        if (fields.size() != 7) break;
        if (fields[0].empty() || !IsKind(fields[1])) continue;
        if (!fields[6].empty() && fields[6] != "Default") list = fields[6];
        rules[fields[0]].push_back(Condition{fields[2], list});
    }
    return rules;
}

std::string Text(const rapidjson::Value& object, const char* name) {
    const auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString() : std::string();
}

bool Has(const rapidjson::Value& object, const char* name) { return object.HasMember(name); }

// What an output written from a row looks like, by the item it went to.
bool OutputFromRow(const std::string& item, const std::string& output, const std::string& row) {
    if (item == "UnbundledHRG") return output == row || output.rfind(row + "*", 0) == 0;
    if (item == "PBC") return output == "PBC" + row;
    return output == row;
}

struct Checker {
    const std::map<uint32_t, Fields>& triggers;
    const std::map<std::string, std::vector<Condition>>& rules;
    std::vector<std::string> faults;

    void Fault(size_t step, const std::string& what) { faults.push_back("step " + std::to_string(step) + ": " + what); }

    void CheckRow(size_t n, const rapidjson::Value& step) {
        const uint32_t line = step["Row"].GetUint();
        const auto found = triggers.find(line);
        if (found == triggers.end() || found->second.size() < 8)
            return Fault(n, "names no row: " + std::to_string(line));
        const Fields& row = found->second;
        if (Text(step, "Table") != row[0] || Text(step, "Field") != row[1] || Text(step, "Value") != row[2])
            Fault(n, "table, field or value differ from row " + std::to_string(line));
        const bool setsItem = Has(step, "Item");
        if (setsItem) {
            if (!OutputFromRow(Text(step, "Item"), Text(step, "Output"), row[4]))
                Fault(n, "output " + Text(step, "Output") + " is not that of row " + std::to_string(line));
            if (Text(step, "Rule") != row[3] || Text(step, "GateRule") != row[6] || Text(step, "Error") != row[7])
                Fault(n, "rules or error differ from row " + std::to_string(line));
        } else {
            const std::string rule = Text(step, "Rule");
            if (rule != row[3] && rule != row[6]) Fault(n, "the failed rule is not one of row " + std::to_string(line));
            if (Has(step, "GateRule") && Text(step, "GateRule") != row[6]) Fault(n, "gate differs from the row's");
        }
    }

    void CheckFailedCondition(size_t n, const rapidjson::Value& step) {
        const auto rule = rules.find(Text(step, "Rule"));
        const uint32_t position = step["FailedCondition"].GetUint();
        if (rule == rules.end() || position == 0 || position > rule->second.size())
            return Fault(n, "names no condition of rule " + Text(step, "Rule"));
        const Condition& condition = rule->second[position - 1];
        // The loader reads some conditions on the items it derives.
        const std::string item = Text(step, "ConditionItem");
        const bool sameItem = item == condition.item || (condition.item == "Diagnosis" && item == "DiagnosisCC") ||
                              (condition.item == "EpiDur" && item == "EpiDurArray");
        if (!sameItem || Text(step, "ConditionList") != condition.list)
            Fault(n, "condition " + std::to_string(position) + " of " + Text(step, "Rule") + " differs");
    }
};

}  // namespace

ExplanationCheck::ExplanationCheck(const PlainFiles& plain)
    : triggers_(RecordsByLine(plain.triggers, true)), rules_(Rules(plain.ruleDefs)) {}

std::vector<std::string> ExplanationCheck::Faults(const std::string& explained, int* groupedRecords) const {
    Checker check{triggers_, rules_, {}};
    rapidjson::Document response;
    response.Parse(explained.c_str(), explained.size());
    if (response.HasParseError() || !response.IsObject() || response.MemberCount() == 0)
        return {"not a JSON object: " + explained.substr(0, 200)};
    const auto last = response.MemberEnd() - 1;
    if (std::string_view(last->name.GetString()) != "Trace" || !last->value.IsArray())
        return {"\"Trace\" is not the last member"};
    const rapidjson::Value& trace = last->value;
    const rapidjson::SizeType episodes =
        response.HasMember("Episodes") && response["Episodes"].IsArray() ? response["Episodes"].Size() : 0;

    // The last HRG each record's steps set, by record: -1 for the spell's own record.
    std::map<int64_t, std::string> lastHrg;
    for (rapidjson::SizeType n = 0; n < trace.Size(); ++n) {
        const rapidjson::Value& step = trace[n];
        const std::string record = Text(step, "Record");
        int64_t index = -1;
        if (record == "Episode") {
            index = step.HasMember("Index") && step["Index"].IsUint() ? step["Index"].GetUint() : episodes;
            if (index >= episodes) check.Fault(n, "names no episode of the request");
        } else if (record != "Spell" || Has(step, "Index")) {
            check.Fault(n, "names no record");
        }
        if (Text(step, "Stage").empty() || Has(step, "Item") == Has(step, "NoRowFor"))
            check.Fault(n, "has no stage, or not exactly one of \"Item\" and \"NoRowFor\"");
        if (Has(step, "Item") && Text(step, "Item") == "HRG") lastHrg[index] = Text(step, "Output");
        if (Has(step, "Row")) check.CheckRow(n, step);
        if (Has(step, "FailedCondition")) check.CheckFailedCondition(n, step);
    }

    // A spell of one episode reports its spell-level items from that episode.
    const auto expect = [&](const rapidjson::Value& record, int64_t index, const std::string& name) {
        const auto set = lastHrg.find(index);
        const bool hasHrg = record.HasMember("HRG");
        if (set == lastHrg.end()) {
            if (hasHrg) check.faults.push_back(name + ": the response has an HRG that no step set");
            return;
        }
        if (!hasHrg || set->second != Text(record, "HRG"))
            check.faults.push_back(name + ": the last HRG step set " + set->second + ", the response holds " +
                                   Text(record, "HRG"));
        if (groupedRecords != nullptr) ++*groupedRecords;
    };
    for (rapidjson::SizeType i = 0; i < episodes; ++i)
        expect(response["Episodes"][i], i, "episode " + std::to_string(i));
    if (lastHrg.count(-1) != 0 || episodes != 1) {
        if (response.HasMember("HRG") || lastHrg.count(-1) != 0) expect(response, -1, "spell");
    }
    return check.faults;
}

std::string WithoutTrace(const std::string& explained) {
    const size_t trace = explained.find("\"Trace\":[");
    if (trace == std::string::npos) return explained;
    const size_t end = trace > 0 && explained[trace - 1] == ',' ? trace - 1 : trace;
    return explained.substr(0, end) + "}";
}

}  // namespace quorvane::testing
