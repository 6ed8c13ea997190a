#pragma once
// The modes and their fields as the plug-in's schema publishes them: the host keeps no list of its own.

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host {

struct SchemaField {
    std::string name;
    bool array = false;
};

struct ModeSchema {
    std::string name;
    int maxEpisodes = 0;
    std::vector<SchemaField> inputEpisodeFields;   // "Id" first
    std::vector<SchemaField> outputSpellFields;    // without "Id" and "Errors"
    std::vector<SchemaField> outputEpisodeFields;  // without "Id" and "Errors"
};

// Immutable once read; safe to share between threads.
class PluginSchema {
public:
    // Reads the schema text; throws HostError when it is not one.
    explicit PluginSchema(const std::string& json);

    // In the schema's order.
    const std::vector<ModeSchema>& Modes() const { return modes_; }
    // Null for a name the schema does not list.
    const ModeSchema* Find(std::string_view name) const;
    // The names of the modes, for messages: "APC, NAC, ...".
    std::string Names() const;

private:
    std::vector<ModeSchema> modes_;
};

// Throws HostError (usage status) for a --mode the schema does not list; an empty one is none.
void RequireKnownMode(const PluginSchema& schema, const std::string& mode);

}  // namespace quorvane::host
