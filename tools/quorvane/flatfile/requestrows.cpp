#include "quorvane/flatfile/requestrows.h"

#include <rapidjson/document.h>

#include <algorithm>

#include "quorvane/flatfile/csvtext.h"

namespace quorvane::host {

RequestRows::RequestRows(const std::vector<const ModeSchema*>& modes, const CsvOptions& options)
    : modes_(modes), options_(options) {
    for (const ModeSchema* mode : modes_)
        for (const SchemaField& field : mode->inputEpisodeFields)
            if (std::find(columns_.begin(), columns_.end(), field.name) == columns_.end())
                columns_.push_back(field.name);
}

std::string RequestRows::Header() const {
    std::vector<std::string> names = {"Group", "SpellId"};
    names.insert(names.end(), columns_.begin(), columns_.end());
    std::string out;
    AppendCsvRow(out, names, options_.delimiter);
    return out;
}

namespace {

std::string_view TextOf(const rapidjson::Value& value) { return {value.GetString(), value.GetStringLength()}; }

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

}  // namespace

RequestRows::Result RequestRows::Write(const char* request, std::string& out) const {
    Result result;
    rapidjson::Document document;
    // Iterative: a line is whatever the input holds, and its nesting must not cost call stack.
    if (document.Parse<rapidjson::kParseIterativeFlag>(request).HasParseError() || !document.IsObject()) {
        result.problem = "not a JSON object";
        return result;
    }
    const auto group = document.FindMember("Group");
    if (group == document.MemberEnd() || !group->value.IsString()) {
        result.problem = "no \"Group\" text";
        return result;
    }
    result.mode = std::string(TextOf(group->value));
    const auto mode =
        std::find_if(modes_.begin(), modes_.end(), [&](const ModeSchema* m) { return m->name == result.mode; });
    if (mode == modes_.end()) {
        result.problem = "mode \"" + result.mode + "\" is not converted";
        return result;
    }
    if (document.HasMember("ExtraSpellItems") || document.HasMember("ExtraEpisodeItems")) {
        result.problem = "extra items are asked for: give them to group with --extra-items";
        return result;
    }
    const auto spell = document.FindMember("Spell");
    const rapidjson::Value* episodes = nullptr;
    if (spell != document.MemberEnd() && spell->value.IsObject()) {
        for (auto member = spell->value.MemberBegin(); member != spell->value.MemberEnd(); ++member) {
            const std::string_view name = TextOf(member->name);
            if (name == "Id" && member->value.IsString()) {
                result.spellId = std::string(TextOf(member->value));
            } else if (name == "Episodes" && member->value.IsArray() && episodes == nullptr) {
                episodes = &member->value;
            } else {
                ++result.droppedItems;
            }
        }
    }
    if (episodes == nullptr || episodes->Empty()) {
        result.problem = "no episodes, so no rows";
        return result;
    }

    std::vector<std::string> cells(columns_.size());
    std::string rows;
    for (const rapidjson::Value& episode : episodes->GetArray()) {
        if (!episode.IsObject()) {
            ++result.droppedItems;
            continue;
        }
        for (std::string& cell : cells) cell.clear();
        std::vector<bool> set(columns_.size(), false);
        for (auto member = episode.MemberBegin(); member != episode.MemberEnd(); ++member) {
            const std::string_view name = TextOf(member->name);
            const auto field = std::find_if((*mode)->inputEpisodeFields.begin(), (*mode)->inputEpisodeFields.end(),
                                            [&](const SchemaField& f) { return f.name == name; });
            const size_t column =
                static_cast<size_t>(std::find(columns_.begin(), columns_.end(), name) - columns_.begin());
            const rapidjson::Value& value = member->value;
            if (field == (*mode)->inputEpisodeFields.end() || set[column] ||
                !(field->array ? value.IsArray() : value.IsString())) {
                ++result.droppedItems;
                continue;
            }
            set[column] = true;
            if (!field->array) {
                cells[column] = std::string(TextOf(value));
                continue;
            }
            for (const rapidjson::Value& element : value.GetArray()) {
                if (!element.IsString()) {
                    ++result.droppedItems;
                    continue;
                }
                const std::string_view text = TextOf(element);
                // The cell must read back as the same array.
                if (Holds(text, options_.arraySeparator) || (value.Size() == 1 && text.empty())) {
                    result.problem = "a value of " + std::string(name) + " cannot be told apart in one cell";
                    return result;
                }
                if (&element != &*value.Begin()) cells[column] += options_.arraySeparator;
                cells[column].append(text);
            }
        }
        AppendCsvCell(rows, result.mode, options_.delimiter);
        rows += options_.delimiter;
        AppendCsvCell(rows, result.spellId, options_.delimiter);
        for (const std::string& cell : cells) {
            rows += options_.delimiter;
            AppendCsvCell(rows, cell, options_.delimiter);
        }
        rows += '\n';
    }
    out += rows;
    return result;
}

}  // namespace quorvane::host
