#include "quorvane/explain/explanationtext.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvane::host {
namespace {

using Value = rapidjson::Value;

std::string_view Text(const Value& object, const char* name) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) return {};
    return {member->value.GetString(), member->value.GetStringLength()};
}

bool Has(const Value& object, const char* name) { return object.HasMember(name); }

std::string Number(const Value& object, const char* name, uint64_t add = 0) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsUint64()) return "?";
    return std::to_string(member->value.GetUint64() + add);
}

// "Spell", or "Episode 2" for the trace's Index 1.
std::string RecordOf(const Value& step) {
    return Text(step, "Record") == "Episode" ? "Episode " + Number(step, "Index", 1) : "Spell";
}

void AppendQuoted(std::string& out, std::string_view text) { out.append("\"").append(text).append("\""); }

// "Core1/ICD value K590, row 1234 (gate rule G17, rule R88)", as far as the step names them.
void AppendRow(std::string& out, const Value& step) {
    out.append(Text(step, "Table")).append("/").append(Text(step, "Field")).append(" value ");
    out.append(Text(step, "Value")).append(", row ").append(Number(step, "Row"));
}

void AppendRules(std::string& out, const Value& step, bool failed) {
    std::string rules;
    if (Has(step, "GateRule")) rules.append(failed ? "past gate rule " : "gate rule ").append(Text(step, "GateRule"));
    if (Has(step, "Rule") && !failed)
        rules.append(rules.empty() ? "" : ", ").append("rule ").append(Text(step, "Rule"));
    if (Has(step, "Error")) rules.append(rules.empty() ? "" : ", ").append("error ").append(Text(step, "Error"));
    if (!rules.empty()) out.append(" (").append(rules).append(")");
}

// ": rule R_Burn failed at condition 1 (Diagnosis in list BurnNoSite)"
void AppendFailure(std::string& out, const Value& step) {
    if (!Has(step, "FailedCondition")) return;
    out.append(": rule ")
        .append(Text(step, "Rule"))
        .append(" failed at condition ")
        .append(Number(step, "FailedCondition"));
    out.append(" (").append(Text(step, "ConditionItem"));
    if (Has(step, "ConditionList")) out.append(" in list ").append(Text(step, "ConditionList"));
    out.append(")");
}

void AppendItem(std::string& out, const Value& step, const char* name) {
    out.append(Text(step, name));
    if (Has(step, "Position")) out.append(" #").append(Number(step, "Position", 1));
}

void AppendStep(std::string& out, const Value& step) {
    out.append("  ").append(RecordOf(step)).append(": ");
    const std::string_view stage = Text(step, "Stage");
    if (!Has(step, "Item")) {
        // A lookup in which no row held.
        out.append("no ");
        AppendItem(out, step, "NoRowFor");
        out.append(" from ");
        if (Has(step, "Row")) {
            AppendRow(out, step);
        } else {
            out.append(stage).append(" for ");
            AppendQuoted(out, Text(step, "Value"));
        }
        AppendRules(out, step, true);
        AppendFailure(out, step);
        out.append("\n");
        return;
    }
    AppendItem(out, step, "Item");
    const std::string_view output = Text(step, "Output");
    if (output.empty())
        out.append(" blanked by ");
    else
        out.append(" set to ").append(output).append(" by ");
    if (Has(step, "Row")) {
        AppendRow(out, step);
        AppendRules(out, step, false);
    } else if (Has(step, "Rule")) {
        out.append(stage).append(", rule ").append(Text(step, "Rule")).append(" on ");
        AppendQuoted(out, Text(step, "Value"));
    } else {
        out.append(stage);
    }
    out.append("\n");
}

// Past this many episodes the heading counts their HRGs instead of naming each.
constexpr rapidjson::SizeType kEpisodesNamed = 4;

// "HRG EB10Z", "Episode 1 HRG XC05Z, Episode 2 no HRG", "91 episodes: XB06Z 90, XB05Z 1"
std::string Results(const Value& response) {
    std::string results;
    if (Has(response, "HRG")) results.append("HRG ").append(Text(response, "HRG"));
    const auto episodes = response.FindMember("Episodes");
    if (Has(response, "HRG") || episodes == response.MemberEnd() || !episodes->value.IsArray()) return results;
    const auto hrgOf = [](const Value& episode) {
        return episode.IsObject() && Has(episode, "HRG") ? "HRG " + std::string(Text(episode, "HRG")) : "no HRG";
    };
    const rapidjson::SizeType count = episodes->value.Size();
    if (count <= kEpisodesNamed) {
        for (rapidjson::SizeType i = 0; i < count; ++i)
            results.append(i == 0 ? "" : ", ")
                .append("Episode ")
                .append(std::to_string(i + 1))
                .append(" ")
                .append(hrgOf(episodes->value[i]));
        return results;
    }
    std::vector<std::pair<std::string, size_t>> tally;  // in order of first appearance
    for (const Value& episode : episodes->value.GetArray()) {
        const std::string hrg = hrgOf(episode);
        auto found = std::find_if(tally.begin(), tally.end(), [&](const auto& seen) { return seen.first == hrg; });
        if (found == tally.end())
            tally.emplace_back(hrg, 1);
        else
            ++found->second;
    }
    results.append(std::to_string(count)).append(" episodes: ");
    for (size_t i = 0; i < tally.size(); ++i)
        results.append(i == 0 ? "" : ", ").append(tally[i].first).append(" ").append(std::to_string(tally[i].second));
    return results;
}

void AppendErrors(std::string& out, const Value& holder, const std::string& record) {
    const auto errors = holder.FindMember("Errors");
    if (errors == holder.MemberEnd() || !errors->value.IsArray()) return;
    for (const Value& error : errors->value.GetArray()) {
        if (!error.IsObject()) continue;
        out.append("  Error: ").append(record).append(": ").append(Text(error, "Field")).append(" ");
        out.append(Text(error, "Message"));
        std::string detail;
        if (!Text(error, "Value").empty()) {
            detail.append("value ");
            AppendQuoted(detail, Text(error, "Value"));
        }
        if (!Text(error, "Index").empty())
            detail.append(detail.empty() ? "" : ", ").append("index ").append(Text(error, "Index"));
        if (!detail.empty()) out.append(" (").append(detail).append(")");
        out.append("\n");
    }
}

}  // namespace

void AppendExplanation(std::string& out, std::string_view where, std::string_view mode, std::string_view explained) {
    rapidjson::Document response;
    response.Parse(explained.data(), explained.size());
    out.append(where).append(": ").append(mode);
    const auto trace = response.IsObject() ? response.FindMember("Trace") : response.MemberEnd();
    if (!response.IsObject() || trace == response.MemberEnd() || !trace->value.IsArray()) {
        out.append(": the plug-in gave no explanation\n");
        return;
    }
    if (!Text(response, "Id").empty()) {
        out.append(" spell ");
        AppendQuoted(out, Text(response, "Id"));
    }
    const std::string results = Results(response);
    if (!results.empty()) out.append(": ").append(results);
    out.append("\n");
    for (const Value& step : trace->value.GetArray())
        if (step.IsObject()) AppendStep(out, step);
    AppendErrors(out, response, "Spell");
    const auto episodes = response.FindMember("Episodes");
    if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return;
    for (rapidjson::SizeType i = 0; i < episodes->value.Size(); ++i)
        if (episodes->value[i].IsObject()) AppendErrors(out, episodes->value[i], "Episode " + std::to_string(i + 1));
}

}  // namespace quorvane::host
