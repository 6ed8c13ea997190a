#include "plugin/tracewriter.h"

#include <string_view>

namespace quorvane {
namespace {

void WriteNumber(JsonWriter& writer, std::string_view key, uint64_t number) {
    WriteKey(writer, key);
    writer.Uint64(number);
}

void WriteIfAny(JsonWriter& writer, std::string_view key, std::string_view text) {
    if (!text.empty()) WriteMember(writer, key, text);
}

void WriteCause(JsonWriter& writer, const TraceCause& cause, const std::vector<TriggerOrigin>& origins) {
    if (cause.row != 0 && cause.origin < origins.size()) {
        WriteMember(writer, "Table", origins[cause.origin].table);
        WriteMember(writer, "Field", origins[cause.origin].field);
    }
    if (cause.looked) WriteMember(writer, "Value", cause.value);
    if (cause.row != 0) WriteNumber(writer, "Row", cause.row);
    WriteIfAny(writer, "GateRule", cause.gateRule);
    WriteIfAny(writer, "Rule", cause.rule);
    WriteIfAny(writer, "Error", cause.error);
    if (cause.failedCondition == 0) return;
    WriteNumber(writer, "FailedCondition", cause.failedCondition);
    WriteIfAny(writer, "ConditionItem", cause.conditionItem);
    WriteIfAny(writer, "ConditionList", cause.conditionList);
}

void WriteStep(JsonWriter& writer, const Trace& trace, const TraceStep& step) {
    writer.StartObject();
    const int64_t index = trace.IndexOf(step.record);
    WriteMember(writer, "Record", index < 0 ? "Spell" : "Episode");
    if (index >= 0) WriteNumber(writer, "Index", static_cast<uint64_t>(index));
    WriteMember(writer, "Stage", StageName(step.stage));
    if (step.found) {
        WriteMember(writer, "Item", step.item);
        WriteMember(writer, "Output", step.output);
    } else {
        WriteMember(writer, "NoRowFor", step.item);
    }
    if (step.position >= 0) WriteNumber(writer, "Position", static_cast<uint64_t>(step.position));
    WriteCause(writer, step.cause, trace.Origins());
    writer.EndObject();
}

}  // namespace

void WriteTrace(JsonWriter& writer, const Trace& trace) {
    WriteKey(writer, "Trace");
    writer.StartArray();
    for (const TraceStep& step : trace.Steps()) WriteStep(writer, trace, step);
    writer.EndArray();
}

}  // namespace quorvane
