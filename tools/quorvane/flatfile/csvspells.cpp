#include "quorvane/flatfile/csvspells.h"

#include <cstring>

#include "quorvane/flatfile/textroom.h"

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

namespace {

// The most bytes the body of a JSON string of `bytes` bytes takes: every byte a \u escape.
constexpr size_t JsonTextRoom(size_t bytes) { return 6 * bytes; }

// Writes `text` as the body of a JSON string at `to`, which has JsonTextRoom(text.size()) bytes;
// returns the end.
char* WriteJsonText(char* to, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            *to++ = c;
            continue;
        }
        *to++ = '\\';
        switch (byte) {
            case '"':
            case '\\':
                *to++ = c;
                break;
            case '\n':
                *to++ = 'n';
                break;
            case '\r':
                *to++ = 'r';
                break;
            case '\t':
                *to++ = 't';
                break;
            default:
                *to++ = 'u';
                *to++ = '0';
                *to++ = '0';
                *to++ = kHex[byte >> 4];
                *to++ = kHex[byte & 15];
        }
    }
    return to;
}

char* Put(char* to, std::string_view piece) {
    std::memcpy(to, piece.data(), piece.size());
    return to + piece.size();
}

char* Quoted(char* to, std::string_view text) {
    *to++ = '"';
    to = WriteJsonText(to, text);
    *to++ = '"';
    return to;
}

char* Names(char* to, std::string_view key, const std::vector<std::string>& names) {
    to = Put(to, key);
    *to++ = '[';
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) *to++ = ',';
        to = Quoted(to, names[i]);
    }
    return Put(to, "],");
}

char* Array(char* to, const CsvRows& rows, size_t row, const ItemSource& source, char separator) {
    *to++ = '[';
    bool first = true;
    auto element = [&](std::string_view value) {
        if (!first) *to++ = ',';
        first = false;
        to = Quoted(to, value);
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
    *to++ = ']';
    return to;
}

// The most bytes the request takes: its fixed parts; for every row its braces and comma, and for
// every item its key, comma, quotes or brackets and, for each of its columns, an element's quotes
// and comma; every cell byte a \u escape, or in a separated cell a value of its own (quotes, comma).
size_t RequestRoom(const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell, const CsvOptions& options) {
    size_t perRow = 3;
    for (const ItemSource& source : spell.mode->items) perRow += source.key.size() + 6 + 3 * source.columns.size();
    size_t room = 64 + JsonTextRoom(spell.mode->mode->name.size()) + spell.count * perRow +
                  9 * rows.Bytes(spell.first, spell.count);
    if (!options.extraItems.empty()) room += 48;
    for (const std::string& name : options.extraItems) room += 2 * (3 + JsonTextRoom(name.size()));
    if (const auto spellId = layout.SpellIdColumn()) room += 8 + JsonTextRoom(rows.Cell(spell.first, *spellId).size());
    return room;
}

}  // namespace

void AppendJsonText(std::string& out, std::string_view text) {
    CutAt(out, WriteJsonText(MakeRoom(out, JsonTextRoom(text.size())), text));
}

void BuildRequest(const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell, const CsvOptions& options,
                  std::string& out) {
    out.clear();
    char* to = MakeRoom(out, RequestRoom(rows, layout, spell, options));
    to = Put(to, "{\"Group\":");
    to = Quoted(to, spell.mode->mode->name);
    *to++ = ',';
    if (!options.extraItems.empty()) {
        to = Names(to, "\"ExtraSpellItems\":", options.extraItems);
        to = Names(to, "\"ExtraEpisodeItems\":", options.extraItems);
    }
    to = Put(to, "\"Spell\":{");
    if (const auto spellId = layout.SpellIdColumn()) {
        to = Put(to, "\"Id\":");
        to = Quoted(to, rows.Cell(spell.first, *spellId));
        *to++ = ',';
    }
    to = Put(to, "\"Episodes\":[");
    for (size_t row = spell.first; row < spell.first + spell.count; ++row) {
        if (row > spell.first) *to++ = ',';
        *to++ = '{';
        bool first = true;
        for (const ItemSource& source : spell.mode->items) {
            if (!first) *to++ = ',';
            first = false;
            to = Put(to, source.key);
            if (source.kind == ItemSource::Kind::Cell)
                to = Quoted(to, rows.Cell(row, source.columns.front()));
            else
                to = Array(to, rows, row, source, options.arraySeparator);
        }
        *to++ = '}';
    }
    to = Put(to, "]}}");
    CutAt(out, to);
}

}  // namespace quorvane::host
