#include "quorvane/csvspells.h"

namespace quorvane::host {

void CsvRows::Clear() {
    bytes_.clear();
    cellEnds_.clear();
    lines_.clear();
}

void CsvRows::Add(const CsvRecord& record) {
    columns_ = record.fields.size();
    if (columns_ == 0) return;
    // A record's fields lie end to end, so they are copied in one piece.
    const char* from = record.fields.front().data();
    const char* to = record.fields.back().data() + record.fields.back().size();
    const size_t base = bytes_.size();
    bytes_.append(from, static_cast<size_t>(to - from));
    for (const std::string_view field : record.fields)
        cellEnds_.push_back(base + static_cast<size_t>(field.data() + field.size() - from));
    lines_.push_back(record.line);
}

SpellKey KeyOf(const CsvOptions& options, std::string_view groupCell, std::string_view spellIdCell) {
    return {groupCell.empty() ? std::string_view(options.mode) : groupCell, spellIdCell};
}

Spells FormSpells(const CsvRows& rows, const CsvLayout& layout, const CsvOptions& options,
                  const std::optional<std::pair<std::string, std::string>>& overlong) {
    Spells result;
    const auto group = layout.GroupColumn();
    const auto spellId = layout.SpellIdColumn();
    // The key of the last spell, while more rows may join it.
    SpellKey last;
    bool open = overlong.has_value();
    if (overlong) last = SpellKey{overlong->first, overlong->second};
    bool full = open;
    for (size_t row = 0; row < rows.Size(); ++row) {
        const SpellKey key = KeyOf(options, group ? rows.Cell(row, *group) : std::string_view(),
                                   spellId ? rows.Cell(row, *spellId) : std::string_view());
        if (key.mode.empty()) {
            result.rejected.push_back({row, "no mode: the \"Group\" cell is empty and no --mode is given"});
            open = false;
            continue;
        }
        const ModeLayout* mode = layout.Mode(key.mode);
        if (mode == nullptr) {
            result.rejected.push_back({row, "unknown mode \"" + std::string(key.mode) + "\""});
            open = false;
            continue;
        }
        if (spellId && open && last == key) {
            if (full || result.spells.back().count == kMaxSpellRows) {
                full = true;
                result.rejected.push_back({row, "the spell already has " + std::to_string(kMaxSpellRows) +
                                                    " rows, the most one spell takes"});
                continue;
            }
            ++result.spells.back().count;
            continue;
        }
        result.spells.push_back({mode, row, 1});
        last = key;
        open = true;
        full = false;
    }
    return result;
}

void AppendJsonText(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    out.append(text.data() + run, text.size() - run);
}

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    AppendJsonText(out, text);
    out += '"';
}

void AppendNames(std::string& out, const char* key, const std::vector<std::string>& names) {
    out += key;
    out += ":[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ',';
        AppendQuoted(out, names[i]);
    }
    out += "],";
}

void AppendArray(std::string& out, const CsvRows& rows, size_t row, const ItemSource& source, char separator) {
    out += '[';
    bool first = true;
    auto element = [&](std::string_view value) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, value);
    };
    if (source.kind == ItemSource::Kind::Numbered) {
        for (const size_t column : source.columns) {
            const std::string_view cell = rows.Cell(row, column);
            if (!cell.empty()) element(cell);
        }
    } else {
        const std::string_view cell = rows.Cell(row, source.columns.front());
        for (size_t from = 0; !cell.empty();) {
            const size_t end = cell.find(separator, from);
            element(cell.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
            if (end == std::string_view::npos) break;
            from = end + 1;
        }
    }
    out += ']';
}

}  // namespace

void BuildRequest(const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell, const CsvOptions& options,
                  std::string& out) {
    out.clear();
    out.reserve(rows.Bytes(spell.first, spell.count) * 2 + spell.count * spell.mode->items.size() * 24 + 256);
    out += "{\"Group\":";
    AppendQuoted(out, spell.mode->mode->name);
    out += ',';
    if (!options.extraItems.empty()) {
        AppendNames(out, "\"ExtraSpellItems\"", options.extraItems);
        AppendNames(out, "\"ExtraEpisodeItems\"", options.extraItems);
    }
    out += "\"Spell\":{";
    if (const auto spellId = layout.SpellIdColumn()) {
        out += "\"Id\":";
        AppendQuoted(out, rows.Cell(spell.first, *spellId));
        out += ',';
    }
    out += "\"Episodes\":[";
    for (size_t row = spell.first; row < spell.first + spell.count; ++row) {
        if (row > spell.first) out += ',';
        out += '{';
        bool first = true;
        for (const ItemSource& source : spell.mode->items) {
            if (!first) out += ',';
            first = false;
            out += source.key;
            if (source.kind == ItemSource::Kind::Cell)
                AppendQuoted(out, rows.Cell(row, source.columns.front()));
            else
                AppendArray(out, rows, row, source, options.arraySeparator);
        }
        out += '}';
    }
    out += "]}}";
}

}  // namespace quorvane::host
