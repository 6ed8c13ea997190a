#include "plugin/schema.h"

#include <string_view>

#include "model/catalogue.h"
#include "model/fieldattributes.h"
#include "plugin/responsesink.h"

namespace quorvane {
namespace {

constexpr std::string_view kModeOrder[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

std::string_view TypeOf(std::string_view name) {
    switch (KindOf(name)) {
        case ItemKind::Single:
            return "string";
        case ItemKind::Array:
            return "stringarray";
        case ItemKind::Unknown:
            break;
    }
    return "default";
}

void WriteAttributes(JsonWriter& writer, std::string_view mode, std::string_view name) {
    if (const FieldAttributeList* attributes = FindFieldAttributes(mode, name))
        for (const FieldAttribute& attribute : *attributes) WriteMember(writer, attribute.name, attribute.value);
}

// Opens a field object with its name and type; the caller adds attributes and closes it.
void StartField(JsonWriter& writer, std::string_view name, std::string_view type) {
    writer.StartObject();
    WriteMember(writer, "Name", name);
    WriteMember(writer, "Type", type);
}

void WriteInputFields(JsonWriter& writer, std::string_view mode, const FieldList* names) {
    WriteKey(writer, "InputEpisodeFields");
    writer.StartArray();
    StartField(writer, "Id", "string");
    WriteMember(writer, "required", "true");
    writer.EndObject();
    if (names != nullptr) {
        for (const std::string& name : *names) {
            StartField(writer, name, TypeOf(name));
            WriteAttributes(writer, mode, name);
            writer.EndObject();
        }
    }
    writer.EndArray();
}

void WriteOutputFields(JsonWriter& writer, std::string_view key, const FieldList* names) {
    WriteKey(writer, key);
    writer.StartArray();
    StartField(writer, "Id", "string");
    writer.EndObject();
    StartField(writer, "Errors", "errorarray");
    writer.EndObject();
    if (names != nullptr) {
        for (const std::string& name : *names) {
            StartField(writer, name, TypeOf(name));
            writer.EndObject();
        }
    }
    writer.EndArray();
}

void WriteMode(JsonWriter& writer, const IModeProcessor& mode) {
    const std::string_view code = mode.GetCode();
    writer.StartObject();
    WriteMember(writer, "Name", code);
    WriteMember(writer, "Description", mode.GetDescription());
    WriteKey(writer, "MaxEpisodes");
    writer.Int(mode.GetMaxEpisodes());
    WriteKey(writer, "HideSpellOutput");
    writer.Bool(mode.GetHideSpellOutput());

    WriteKey(writer, "InputSpellFields");
    writer.StartArray();
    StartField(writer, "Id", "string");
    WriteAttributes(writer, code, "Id");
    writer.EndObject();
    writer.EndArray();

    WriteInputFields(writer, code, mode.GetInputEpisodeFields());
    WriteOutputFields(writer, "OutputSpellFields", mode.GetOutputSpellFields());
    WriteOutputFields(writer, "OutputEpisodeFields", mode.GetOutputEpisodeFields());
    writer.EndObject();
}

}  // namespace

int32_t WriteSchema(const ModeRegistry& registry, char* buffer, uint64_t capacity) {
    ResponseSink sink(buffer, capacity);
    JsonWriter writer(sink);
    writer.StartObject();
    WriteKey(writer, "SchemaHeader");
    writer.StartObject();
    WriteMember(writer, "Format", "SpellEpisode");
    WriteMember(writer, "Version", "1.4");
    writer.EndObject();
    WriteKey(writer, "SpellEpisode");
    writer.StartObject();
    WriteKey(writer, "Modes");
    writer.StartArray();
    // Modes missing from the registry (before a successful preparation) are left out.
    for (std::string_view code : kModeOrder)
        if (const IModeProcessor* mode = registry.Find(code)) WriteMode(writer, *mode);
    writer.EndArray();
    writer.EndObject();
    writer.EndObject();
    sink.Terminate();
    return sink.Result();
}

}  // namespace quorvane
