#include "quorvane/flatfile/modeschema.h"

#include <rapidjson/document.h>

#include "quorvane/core/hosterror.h"

namespace quorvane::host {
namespace {

[[noreturn]] void NotASchema() { throw HostError(exit_status::kFailure, "the plug-in's schema cannot be read"); }

const rapidjson::Value& Member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) NotASchema();
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd()) NotASchema();
    return it->value;
}

std::vector<SchemaField> Fields(const rapidjson::Value& mode, const char* list, bool skipFixed) {
    const rapidjson::Value& fields = Member(mode, list);
    if (!fields.IsArray()) NotASchema();
    std::vector<SchemaField> result;
    for (const rapidjson::Value& field : fields.GetArray()) {
        const rapidjson::Value& name = Member(field, "Name");
        const rapidjson::Value& type = Member(field, "Type");
        if (!name.IsString() || !type.IsString()) NotASchema();
        const std::string text(name.GetString(), name.GetStringLength());
        // An output list starts with the record's own "Id" and "Errors", which every response has.
        if (skipFixed && (text == "Id" || text == "Errors")) continue;
        result.push_back({text, std::string_view(type.GetString()) == "stringarray"});
    }
    return result;
}

}  // namespace

PluginSchema::PluginSchema(const std::string& json) {
    rapidjson::Document document;
    if (document.Parse(json.c_str()).HasParseError()) NotASchema();
    const rapidjson::Value& modes = Member(Member(document, "SpellEpisode"), "Modes");
    if (!modes.IsArray()) NotASchema();
    for (const rapidjson::Value& mode : modes.GetArray()) {
        const rapidjson::Value& name = Member(mode, "Name");
        const rapidjson::Value& maxEpisodes = Member(mode, "MaxEpisodes");
        if (!name.IsString() || !maxEpisodes.IsInt()) NotASchema();
        modes_.push_back({name.GetString(), maxEpisodes.GetInt(), Fields(mode, "InputEpisodeFields", false),
                          Fields(mode, "OutputSpellFields", true), Fields(mode, "OutputEpisodeFields", true)});
    }
}

const ModeSchema* PluginSchema::Find(std::string_view name) const {
    for (const ModeSchema& mode : modes_)
        if (mode.name == name) return &mode;
    return nullptr;
}

std::string PluginSchema::Names() const {
    std::string names;
    for (const ModeSchema& mode : modes_) names += (names.empty() ? "" : ", ") + mode.name;
    return names;
}

void RequireKnownMode(const PluginSchema& schema, const std::string& mode) {
    if (!mode.empty() && schema.Find(mode) == nullptr)
        throw HostError(exit_status::kUsage,
                        "--mode: unknown mode \"" + mode + "\" (the modes are " + schema.Names() + ")");
}

}  // namespace quorvane::host
