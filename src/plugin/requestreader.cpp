#include "plugin/requestreader.h"

#include <cstring>
#include <string_view>

namespace quorvane {
namespace {

std::string_view TextOf(const rapidjson::Value& value) { return {value.GetString(), value.GetStringLength()}; }

// Only the first eight characters of the name count.
bool IsEpisodeList(const rapidjson::Value& name) {
    constexpr char kPrefix[] = "Episodes";
    constexpr size_t kLength = sizeof kPrefix - 1;
    return name.GetStringLength() >= kLength && std::memcmp(name.GetString(), kPrefix, kLength) == 0;
}

void ReadItem(const rapidjson::Value& name, const rapidjson::Value& value, ItemRecord& record) {
    if (value.IsString()) {
        const std::string_view text = TextOf(value);
        // A repeated name keeps the last value.
        auto [stored, inserted] = record.items.try_emplace(TextOf(name), text);
        if (!inserted) stored->assign(text.data(), text.size());
    } else if (value.IsArray()) {
        TextList& list = record.Array(TextOf(name));
        list.reserve(list.size() + value.Size());
        for (const auto& element : value.GetArray())
            if (element.IsString()) list.emplace_back(TextOf(element));
    }
}

void ReadEpisode(const rapidjson::Value& episodeObject, Episode& episode) {
    for (const auto& member : episodeObject.GetObject()) ReadItem(member.name, member.value, episode);
}

size_t CountEpisodes(const rapidjson::Value& spellObject) {
    size_t count = 0;
    for (const auto& member : spellObject.GetObject()) {
        if (!IsEpisodeList(member.name) || !member.value.IsArray()) continue;
        for (const auto& element : member.value.GetArray()) count += element.IsObject() ? 1 : 0;
    }
    return count;
}

}  // namespace

void ReadSpell(const rapidjson::Value& spellObject, Spell& spell) {
    spell.episodes.reserve(spell.episodes.size() + CountEpisodes(spellObject));
    for (const auto& member : spellObject.GetObject()) {
        if (!IsEpisodeList(member.name)) {
            ReadItem(member.name, member.value, spell);
            continue;
        }
        if (!member.value.IsArray()) continue;
        for (const auto& element : member.value.GetArray()) {
            if (!element.IsObject()) continue;
            ReadEpisode(element, spell.episodes.emplace_back());
        }
    }
}

}  // namespace quorvane
