#include "quorvane/flatresponse.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "quorvane/csvtext.h"

namespace quorvane::host {
namespace {

constexpr std::string_view kUnbundled = "UnbundledHRG";
constexpr std::string_view kErrorParts[] = {"Field", "Message", "Value", "Index"};

void AppendNumber(std::string& out, uint64_t number) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

}  // namespace

FlatColumns::FlatColumns(const std::vector<const ModeSchema*>& modes, const CsvOptions& options)
    : keep_(options.keep), delimiter_(options.delimiter) {
    for (const ModeSchema* mode : modes) {
        for (const SchemaField& field : mode->outputEpisodeFields) episode_.Append(field.name);
        for (const SchemaField& field : mode->outputSpellFields) spell_.Append(field.name);
    }
    for (const std::string& extra : options.extraItems) {
        if (extra == "Id" || extra == "Errors") continue;
        episode_.Append(extra);
        spell_.Append(extra);
    }
}

void FlatColumns::Columns::Append(const std::string& name) {
    const int column = static_cast<int>(names.size());
    if (!all_.try_emplace(name, column).second) return;
    names.push_back(name);
    int& slot = slots_[Slot(name)];
    slot = slot == kNone ? column : kShared;
}

int FlatColumns::Columns::Find(std::string_view name) const {
    const int slot = slots_[Slot(name)];
    if (slot == kNone) return -1;
    if (slot >= 0) return name == names[static_cast<size_t>(slot)] ? slot : -1;
    const auto it = all_.find(name);
    return it == all_.end() ? -1 : it->second;
}

bool FlatColumns::SpellLevelHrg(const ModeSchema& mode) {
    for (const SchemaField& field : mode.outputSpellFields)
        if (field.name == "HRG") return true;
    return false;
}

std::string FlatColumns::EpisodesHeader() const {
    std::vector<std::string> names = {"Line", "Group", "SpellId", "Id"};
    names.insert(names.end(), episode_.names.begin(), episode_.names.end());
    names.insert(names.end(), keep_.begin(), keep_.end());
    std::string out;
    AppendCsvRow(out, names, delimiter_);
    return out;
}

std::string FlatColumns::SpellsHeader() const {
    std::vector<std::string> names = {"Line", "Group", "SpellId"};
    names.insert(names.end(), spell_.names.begin(), spell_.names.end());
    names.insert(names.end(), keep_.begin(), keep_.end());
    std::string out;
    AppendCsvRow(out, names, delimiter_);
    return out;
}

void HrgTally::Count(std::string_view mode, bool spellLevel, std::string_view hrg, uint64_t times) {
    auto level = std::find_if(levels_.begin(), levels_.end(),
                              [&](const Level& l) { return l.spellLevel == spellLevel && l.mode == mode; });
    if (level == levels_.end()) level = levels_.insert(levels_.end(), Level{std::string(mode), spellLevel, {}});
    auto it = level->counts.find(hrg);
    if (it == level->counts.end()) it = level->counts.try_emplace(std::string(hrg)).first;
    it.value() += times;
}

void HrgTally::Merge(const HrgTally& other) {
    for (const Level& level : other.levels_)
        for (const auto& [hrg, count] : level.counts) Count(level.mode, level.spellLevel, hrg, count);
}

std::string HrgTally::Csv(char delimiter) const {
    std::vector<const Level*> levels;
    for (const Level& level : levels_) levels.push_back(&level);
    std::sort(levels.begin(), levels.end(), [](const Level* a, const Level* b) {
        return a->mode != b->mode ? a->mode < b->mode : a->spellLevel > b->spellLevel;
    });
    std::string out;
    AppendCsvRow(out, std::vector<std::string_view>{"Group", "Level", "HRG", "Count"}, delimiter);
    for (const Level* level : levels) {
        std::vector<std::pair<std::string_view, uint64_t>> rows(level->counts.begin(), level->counts.end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        for (const auto& [hrg, count] : rows) {
            AppendCsvCell(out, level->mode, delimiter);
            out += delimiter;
            out += level->spellLevel ? "spell" : "episode";
            out += delimiter;
            AppendCsvCell(out, hrg, delimiter);
            out += delimiter;
            AppendNumber(out, count);
            out += '\n';
        }
    }
    return out;
}

namespace {

// Walks one response without building a tree, filling the cells of the spell and of each episode and
// writing the unbundled and error rows as it meets them. The first member of a name counts.
class Flattening : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Flattening> {
public:
    enum class Kind { Root, Errors, Error, Episodes, Episode, Texts, Skip };
    enum class Role { None, Field, Errors, Episodes, ErrorPart, Success };

    struct Frame {
        Kind kind;
        bool spellLevel = true;  // Errors, Error, Texts: whose they are
        int column = -1;         // Texts: the cell they are joined into
        bool unbundled = false;  // Texts: the unbundled HRGs
        bool any = false;        // Texts: an element was met
    };

    Flattening(const FlatColumns& columns, const CsvOptions& options, const CsvRows& rows, const CsvLayout& layout,
               const SpellRows& spell, std::vector<std::string>& spellCells, std::vector<std::string>& episodeCells,
               FlatOutput& out, HrgTally& tally, ResponseScanner& scanned)
        : columns_(columns),
          options_(options),
          rows_(rows),
          layout_(layout),
          spell_(spell),
          spellCells_(spellCells),
          episodeCells_(episodeCells),
          out_(out),
          tally_(tally),
          scanned_(scanned),
          spellLevelHrg_(FlatColumns::SpellLevelHrg(*spell.mode->mode)),
          episodeHrg_(columns.EpisodeColumn("HRG")),
          spellHrg_(columns.SpellColumn("HRG")) {
        scanned_.success.reset();
        scanned_.spellHrg = {};
        scanned_.errors.clear();
        scanned_.episodeHrgs.clear();
        spellSet_.assign(spellCells_.size(), false);
        episodeSet_.assign(episodeCells_.size(), false);
        for (std::string& cell : spellCells_) cell.clear();
    }

    size_t EpisodesMet() const { return episodes_; }

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view name(text, length);
        role_ = Role::None;
        column_ = -1;
        unbundled_ = false;
        if (stack_.empty()) return true;
        const Frame& top = stack_.back();
        if (top.kind == Kind::Root || top.kind == Kind::Episode) {
            const bool spell = top.kind == Kind::Root;
            if (name == "Errors") {
                bool& seen = spell ? spellErrorsSeen_ : episodeErrorsSeen_;
                if (!seen) role_ = Role::Errors;
                seen = true;
                return true;
            }
            if (spell && name == "Success") {
                if (!successSeen_) role_ = Role::Success;
                successSeen_ = true;
                return true;
            }
            if (spell && name == "Episodes") {
                if (!episodesSeen_) role_ = Role::Episodes;
                episodesSeen_ = true;
                return true;
            }
            const int column = spell ? columns_.SpellColumn(name) : columns_.EpisodeColumn(name);
            std::vector<bool>& set = spell ? spellSet_ : episodeSet_;
            if (column >= 0 && !set[static_cast<size_t>(column)]) {
                set[static_cast<size_t>(column)] = true;
                column_ = column;
                role_ = Role::Field;
            }
            if (name == kUnbundled) {
                bool& seen = spell ? spellUnbundledSeen_ : episodeUnbundledSeen_;
                if (!seen) {
                    unbundled_ = true;
                    role_ = Role::Field;
                }
                seen = true;
            }
        } else if (top.kind == Kind::Error) {
            for (size_t i = 0; i < 4; ++i)
                if (name == kErrorParts[i] && !partSet_[i]) {
                    partSet_[i] = true;
                    role_ = Role::ErrorPart;
                    column_ = static_cast<int>(i);
                }
        }
        return true;
    }

    bool String(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view value(text, length);
        if (stack_.empty()) return true;
        Frame& top = stack_.back();
        if (top.kind == Kind::Texts) {
            if (top.column >= 0) {
                std::string& cell = Cells(top.spellLevel)[static_cast<size_t>(top.column)];
                if (top.any) cell += options_.arraySeparator;
                cell.append(value);
            }
            if (top.unbundled) UnbundledRow(top.spellLevel, value);
            top.any = true;
            return true;
        }
        if (role_ == Role::Field && column_ >= 0) {
            Cells(top.kind == Kind::Root)[static_cast<size_t>(column_)].assign(value);
            // The summary's HRGs, as texts of the response, which stay put until the next one.
            if (top.kind == Kind::Root && column_ == spellHrg_) scanned_.spellHrg = value;
            if (top.kind == Kind::Episode && column_ == episodeHrg_) scanned_.episodeHrgs.back() = value;
        } else if (role_ == Role::ErrorPart) {
            parts_[static_cast<size_t>(column_)] = value;
        }
        role_ = Role::None;
        return true;
    }

    bool Bool(bool value) {
        if (role_ == Role::Success && stack_.size() == 1) scanned_.success = value;
        role_ = Role::None;
        return true;
    }

    bool Default() {
        role_ = Role::None;
        return true;
    }

    bool StartObject() {
        Kind kind = Kind::Skip;
        if (stack_.empty()) {
            kind = Kind::Root;
        } else if (stack_.back().kind == Kind::Errors) {
            kind = Kind::Error;
            parts_.fill({});
            partSet_.fill(false);
        } else if (stack_.back().kind == Kind::Episodes && episodes_ < spell_.count) {
            kind = Kind::Episode;
            for (std::string& cell : episodeCells_) cell.clear();
            episodeSet_.assign(episodeSet_.size(), false);
            episodeErrorsSeen_ = episodeUnbundledSeen_ = false;
            scanned_.episodeHrgs.emplace_back();
        }
        Frame frame{kind};
        if (kind == Kind::Error) frame.spellLevel = stack_.back().spellLevel;
        stack_.push_back(frame);
        role_ = Role::None;
        return true;
    }

    bool EndObject(rapidjson::SizeType) {
        const Frame frame = stack_.back();
        stack_.pop_back();
        if (frame.kind == Kind::Error) {
            scanned_.errors.push_back(
                {parts_[0], parts_[1], parts_[2], parts_[3], frame.spellLevel ? 0 : episodes_ + 1});
            ErrorRow(frame.spellLevel);
        }
        if (frame.kind == Kind::Episode) {
            if (!spellLevelHrg_ && episodeHrg_ >= 0 && !episodeCells_[static_cast<size_t>(episodeHrg_)].empty())
                tally_.Count(spell_.mode->mode->name, false, episodeCells_[static_cast<size_t>(episodeHrg_)]);
            EpisodeRow(episodes_++);
        }
        return true;
    }

    bool StartArray() {
        Frame frame{Kind::Skip};
        if (!stack_.empty() && (stack_.back().kind == Kind::Root || stack_.back().kind == Kind::Episode)) {
            const bool spell = stack_.back().kind == Kind::Root;
            if (role_ == Role::Errors) {
                frame.kind = Kind::Errors;
                frame.spellLevel = spell;
            } else if (role_ == Role::Episodes) {
                frame.kind = Kind::Episodes;
            } else if (role_ == Role::Field) {
                frame.kind = Kind::Texts;
                frame.spellLevel = spell;
                frame.column = column_;
                frame.unbundled = unbundled_;
            }
        }
        stack_.push_back(frame);
        role_ = Role::None;
        return true;
    }

    bool EndArray(rapidjson::SizeType) {
        stack_.pop_back();
        return true;
    }

    // The rows of episodes the response did not hold, then the spell's row.
    void Finish() {
        for (std::string& cell : episodeCells_) cell.clear();
        while (episodes_ < spell_.count) EpisodeRow(episodes_++);
        const int hrg = columns_.SpellColumn("HRG");
        if (spellLevelHrg_ && hrg >= 0 && !spellCells_[static_cast<size_t>(hrg)].empty())
            tally_.Count(spell_.mode->mode->name, true, spellCells_[static_cast<size_t>(hrg)]);
        std::string& out = out_.spells;
        AppendNumber(out, rows_.Line(spell_.first));
        Lead(out);
        for (const std::string& cell : spellCells_) Cell(out, cell);
        Keep(out, spell_.first);
        out += '\n';
    }

private:
    std::vector<std::string>& Cells(bool spell) { return spell ? spellCells_ : episodeCells_; }

    void Cell(std::string& out, std::string_view text) {
        out += options_.delimiter;
        AppendCsvCell(out, text, options_.delimiter);
    }
    std::string_view SpellId() const {
        const auto column = layout_.SpellIdColumn();
        return column ? rows_.Cell(spell_.first, *column) : std::string_view();
    }
    std::string_view Id(size_t row) const {
        const auto column = spell_.mode->idColumn;
        return column ? rows_.Cell(row, *column) : std::string_view();
    }
    // The row an element of this level belongs to: the spell's first, or the current episode's.
    size_t RowOf(bool spellLevel) const { return spell_.first + (spellLevel ? 0 : episodes_); }
    // Group and SpellId, after the line.
    void Lead(std::string& out) {
        Cell(out, spell_.mode->mode->name);
        Cell(out, SpellId());
    }
    void Keep(std::string& out, size_t row) {
        for (const size_t column : layout_.KeepColumns()) Cell(out, rows_.Cell(row, column));
    }

    void EpisodeRow(size_t episode) {
        const size_t row = spell_.first + episode;
        std::string& out = out_.episodes;
        AppendNumber(out, rows_.Line(row));
        Lead(out);
        Cell(out, Id(row));
        for (const std::string& cell : episodeCells_) Cell(out, cell);
        Keep(out, row);
        out += '\n';
    }

    void UnbundledRow(bool spellLevel, std::string_view hrg) {
        const size_t row = RowOf(spellLevel);
        std::string& out = out_.unbundled;
        AppendNumber(out, rows_.Line(row));
        Cell(out, SpellId());
        Cell(out, spellLevel ? std::string_view() : Id(row));
        Cell(out, spellLevel ? "spell" : "episode");
        Cell(out, hrg);
        out += '\n';
    }

    void ErrorRow(bool spellLevel) {
        const size_t row = RowOf(spellLevel);
        std::string& out = out_.errors;
        AppendNumber(out, rows_.Line(row));
        Cell(out, SpellId());
        Cell(out, spellLevel ? std::string_view() : Id(row));
        for (const std::string_view part : parts_) Cell(out, part);
        out += '\n';
    }

    const FlatColumns& columns_;
    const CsvOptions& options_;
    const CsvRows& rows_;
    const CsvLayout& layout_;
    const SpellRows& spell_;
    std::vector<std::string>& spellCells_;
    std::vector<std::string>& episodeCells_;
    FlatOutput& out_;
    HrgTally& tally_;
    ResponseScanner& scanned_;
    const bool spellLevelHrg_;
    const int episodeHrg_;
    const int spellHrg_;
    bool successSeen_ = false;

    std::vector<Frame> stack_;
    Role role_ = Role::None;
    int column_ = -1;
    bool unbundled_ = false;
    std::vector<bool> spellSet_, episodeSet_;
    bool spellErrorsSeen_ = false, episodesSeen_ = false, spellUnbundledSeen_ = false;
    bool episodeErrorsSeen_ = false, episodeUnbundledSeen_ = false;
    std::array<std::string_view, 4> parts_{};
    std::array<bool, 4> partSet_{};
    size_t episodes_ = 0;
};

}  // namespace

ResponseFlattener::ResponseFlattener(const FlatColumns& columns, const CsvOptions& options)
    : columns_(columns),
      options_(options),
      spellCells_(columns.SpellFields()),
      episodeCells_(columns.EpisodeFields()) {}

void ResponseFlattener::Add(char* response, const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell,
                            FlatOutput& out, HrgTally& tally) {
    Flattening flattening(columns_, options_, rows, layout, spell, spellCells_, episodeCells_, out, tally, scanned_);
    if (response != nullptr) {
        rapidjson::Reader reader;
        rapidjson::InsituStringStream stream(response);
        // A response cut short still gives what it held up to there; every row is written either way.
        reader.Parse<rapidjson::kParseInsituFlag>(stream, flattening);
    }
    flattening.Finish();
}

}  // namespace quorvane::host
