#pragma once
// The rows of a run of CSV text, and the spells they make: consecutive rows of one mode and one
// "SpellId" are the episodes of one spell, in row order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/flatfile/csvlayout.h"
#include "quorvane/flatfile/csvparser.h"

namespace quorvane::host {

// Rows of one file, all of its header's width, their cells end to end.
class CsvRows {
public:
    void Clear();
    void Add(const CsvRecord& record);
    size_t Size() const { return lines_.size(); }
    uint64_t Line(size_t row) const { return lines_[row]; }
    // The bytes of the cells of `count` rows from `row`.
    size_t Bytes(size_t row, size_t count) const {
        const size_t from = row * columns_, to = (row + count) * columns_;
        return (to == 0 ? 0 : cellEnds_[to - 1]) - (from == 0 ? 0 : cellEnds_[from - 1]);
    }
    std::string_view Cell(size_t row, size_t column) const {
        const size_t index = row * columns_ + column;
        const size_t from = index == 0 ? 0 : cellEnds_[index - 1];
        return {bytes_.data() + from, cellEnds_[index] - from};
    }

private:
    std::string bytes_;
    std::vector<size_t> cellEnds_;
    std::vector<uint64_t> lines_;
    size_t columns_ = 0;
};

struct SpellRows {
    const ModeLayout* mode = nullptr;
    size_t first = 0;  // row index
    size_t count = 0;
};

// A row that makes no episode, with why.
struct RejectedRow {
    size_t row;
    std::string reason;
};

// Most rows one spell takes: beyond it a file of one "SpellId" would make one request of the whole file.
inline constexpr size_t kMaxSpellRows = 10000;

// The spell key of a row: its mode's name (the "Group" cell, else --mode) and its "SpellId" cell.
struct SpellKey {
    std::string_view mode;
    std::string_view spellId;
    bool operator==(const SpellKey& other) const { return mode == other.mode && spellId == other.spellId; }
};
SpellKey KeyOf(const CsvOptions& options, std::string_view groupCell, std::string_view spellIdCell);

struct Spells {
    std::vector<SpellRows> spells;
    std::vector<RejectedRow> rejected;  // in row order
};

// Cuts `rows` into spells. Without a "SpellId" column every row is a spell of its own. Rows that
// continue `overlong` (a spell already kMaxSpellRows long before these rows) and rows past that
// length are rejected.
Spells FormSpells(const CsvRows& rows, const CsvLayout& layout, const CsvOptions& options,
                  const std::optional<std::pair<std::string, std::string>>& overlong);

// Writes the grouping request of `spell` to `out` (replacing what it held).
void BuildRequest(const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell, const CsvOptions& options,
                  std::string& out);

// Appends `text` as the body of a JSON string: every byte kept, quotes, backslashes and control
// characters escaped.
void AppendJsonText(std::string& out, std::string_view text);

}  // namespace quorvane::host
