#include "plugin/responsewriter.h"

#include <string_view>

#include "model/catalogue.h"
#include "plugin/tracewriter.h"

namespace quorvane {
namespace {

constexpr bool AllSlotNamesArePlain() {
    for (std::string_view name : kSlotNames)
        for (char c : name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}
// The names of catalogue items are slot names, so they go out untested.
static_assert(AllSlotNamesArePlain());

// Only catalogue names are written, each from the map its kind names, and only when present.
void WriteItem(JsonWriter& writer, const ItemRecord& record, const ItemName& name, ItemKind kind) {
    switch (kind) {
        case ItemKind::Single:
            if (const std::string* value = record.FindItem(name)) writer.Member(PlainKey{name.text}, *value);
            break;
        case ItemKind::Array:
            if (const TextList* values = record.FindArray(name)) writer.ArrayMember(PlainKey{name.text}, *values);
            break;
        case ItemKind::Unknown:
            break;
    }
}

void WriteItem(JsonWriter& writer, const ItemRecord& record, std::string_view name) {
    const ItemName resolved = ResolveItemName(name);
    WriteItem(writer, record, resolved, KindOf(resolved));
}

void WriteItems(JsonWriter& writer, const ItemRecord& record, const FieldList& names) {
    for (size_t i = 0; i < names.size(); ++i) WriteItem(writer, record, names.NameAt(i), names.KindAt(i));
}

void WriteExtraItems(JsonWriter& writer, const ItemRecord& record, const NameList* names) {
    if (names == nullptr) return;
    for (std::string_view name : *names) WriteItem(writer, record, name);
}

void WriteErrors(JsonWriter& writer, const std::vector<GroupingError>& errors, ErrorSection level) {
    if (errors.empty()) return;
    WriteKey(writer, "Errors");
    writer.StartArray();
    for (const GroupingError& error : errors) {
        const bool custom = error.messageCode == MessageCode::CustomText;
        writer.StartObject();
        WriteMember(writer, "Field", error.field);
        WriteMember(writer, "Message", custom ? std::string_view(error.value) : MessageText(error.messageCode));
        WriteMember(writer, "Value", custom ? std::string_view() : std::string_view(error.value));
        WriteMember(writer, "Index", custom ? std::string_view() : std::string_view(error.index));
        if (error.section != level) WriteMember(writer, "Section", SectionName(error.section));
        writer.EndObject();
    }
    writer.EndArray();
}

void WriteEpisode(JsonWriter& writer, const Episode& episode, const ResponseItems* items) {
    writer.StartObject();
    WriteItem(writer, episode, item::Id, ItemKind::Single);
    writer.BoolMember("Success", episode.success);
    WriteErrors(writer, episode.errors, ErrorSection::Episode);
    if (items != nullptr && items->episodeFields != nullptr) {
        WriteItems(writer, episode, *items->episodeFields);
        WriteExtraItems(writer, episode, items->extraEpisodeItems);
    }
    writer.EndObject();
}

}  // namespace

void WriteResponse(JsonWriter& writer, const Spell& spell, const ResponseItems* items, const Trace* trace) {
    writer.StartObject();
    writer.BoolMember("Success", spell.success);
    WriteErrors(writer, spell.errors, ErrorSection::Spell);
    if (items != nullptr && items->spellFields != nullptr && spell.outputRecord != nullptr) {
        WriteItem(writer, spell, item::Id, ItemKind::Single);
        WriteItems(writer, *spell.outputRecord, *items->spellFields);
        WriteExtraItems(writer, *spell.outputRecord, items->extraSpellItems);
    }
    WriteKey(writer, "Episodes");
    writer.StartArray();
    for (const Episode& episode : spell.episodes) WriteEpisode(writer, episode, items);
    writer.EndArray();
    if (trace != nullptr) WriteTrace(writer, *trace);
    writer.EndObject();
}

}  // namespace quorvane
