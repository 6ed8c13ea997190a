#include "quorvane/flatfile/flatresponse.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "quorvane/flatfile/csvtext.h"
#include "quorvane/flatfile/textroom.h"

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

// Walks one response without building a tree, taking the cells of the spell and of each episode and
// writing the unbundled and error rows as it meets them. The first member of a name counts. Cells
// are views: of a text, into the response, parsed in place; of an array of texts, into the texts
// joined, whose room is made for the whole response first so that they never move.
class ResponseFlattener::Walk : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Walk> {
public:
    Walk(const FlatColumns& columns, const CsvOptions& options)
        : columns_(columns),
          options_(options),
          episodeHrg_(columns.EpisodeColumn("HRG")),
          spellHrg_(columns.SpellColumn("HRG")),
          spellCells_(columns.SpellFields()),
          episodeCells_(columns.EpisodeFields()),
          spellSet_(columns.SpellFields()),
          episodeSet_(columns.EpisodeFields()) {}

    const ResponseScanner& Scanned() const { return scanned_; }

    void Run(char* response, const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell, FlatOutput& out,
             HrgTally& tally) {
        rows_ = &rows;
        layout_ = &layout;
        spell_ = &spell;
        out_ = &out;
        tally_ = &tally;
        spellLevelHrg_ = FlatColumns::SpellLevelHrg(*spell.mode->mode);
        scanned_.success.reset();
        scanned_.spellHrg = {};
        scanned_.errors.clear();
        scanned_.episodeHrgs.clear();
        std::fill(spellCells_.begin(), spellCells_.end(), std::string_view());
        std::fill(spellSet_.begin(), spellSet_.end(), false);
        stack_.clear();
        role_ = Role::None;
        successSeen_ = spellErrorsSeen_ = episodesSeen_ = spellUnbundledSeen_ = false;
        episodes_ = 0;
        joined_.clear();
        if (response != nullptr) {
            joined_.reserve(std::strlen(response));
            rapidjson::InsituStringStream stream(response);
            // A response cut short still gives what it held up to there; every row is written either way.
            reader_.Parse<rapidjson::kParseInsituFlag>(stream, *this);
        }
        Finish();
    }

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
                if (top.any) joined_ += options_.arraySeparator;
                joined_.append(value);
                Cells(top.spellLevel)[static_cast<size_t>(top.column)] =
                    std::string_view(joined_).substr(top.joinedFrom);
            }
            if (top.unbundled) UnbundledRow(top.spellLevel, value);
            top.any = true;
            return true;
        }
        if (role_ == Role::Field && column_ >= 0) {
            Cells(top.kind == Kind::Root)[static_cast<size_t>(column_)] = value;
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
        } else if (stack_.back().kind == Kind::Episodes && episodes_ < spell_->count) {
            kind = Kind::Episode;
            std::fill(episodeCells_.begin(), episodeCells_.end(), std::string_view());
            std::fill(episodeSet_.begin(), episodeSet_.end(), false);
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
                tally_->Count(spell_->mode->mode->name, false, episodeCells_[static_cast<size_t>(episodeHrg_)]);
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
                frame.joinedFrom = joined_.size();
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

private:
    enum class Kind { Root, Errors, Error, Episodes, Episode, Texts, Skip };
    enum class Role { None, Field, Errors, Episodes, ErrorPart, Success };

    struct Frame {
        Kind kind;
        bool spellLevel = true;  // Errors, Error, Texts: whose they are
        int column = -1;         // Texts: the cell they are joined into
        bool unbundled = false;  // Texts: the unbundled HRGs
        bool any = false;        // Texts: an element was met
        size_t joinedFrom = 0;   // Texts: where their cell starts in the texts joined
    };

    // The rows of episodes the response did not hold, then the spell's row.
    void Finish() {
        std::fill(episodeCells_.begin(), episodeCells_.end(), std::string_view());
        while (episodes_ < spell_->count) EpisodeRow(episodes_++);
        if (spellLevelHrg_ && spellHrg_ >= 0 && !spellCells_[static_cast<size_t>(spellHrg_)].empty())
            tally_->Count(spell_->mode->mode->name, true, spellCells_[static_cast<size_t>(spellHrg_)]);
        const size_t first = spell_->first;
        size_t room = kLeadRoom + CellsRoom(spellCells_) + KeepRoom(first);
        char* to = MakeRoom(out_->spells, room);
        to = Lead(to, first);
        for (const std::string_view cell : spellCells_) to = Cell(to, cell);
        to = Keep(to, first);
        *to++ = '\n';
        CutAt(out_->spells, to);
    }

    std::vector<std::string_view>& Cells(bool spell) { return spell ? spellCells_ : episodeCells_; }

    // Every row's fixed part: its line number, of at most 20 digits, and a few delimiters.
    static constexpr size_t kLeadRoom = 24;

    size_t CellsRoom(const std::vector<std::string_view>& cells) const {
        size_t room = 0;
        for (const std::string_view cell : cells) room += 1 + CsvCellRoom(cell.size());
        return room + 2 + CsvCellRoom(spell_->mode->mode->name.size()) + CsvCellRoom(SpellId().size());
    }
    size_t KeepRoom(size_t row) const {
        size_t room = 1;  // the line feed
        for (const size_t column : layout_->KeepColumns()) room += 1 + CsvCellRoom(rows_->Cell(row, column).size());
        return room;
    }

    char* Cell(char* to, std::string_view text) const {
        *to++ = options_.delimiter;
        return WriteCsvCell(to, text, options_.delimiter);
    }
    static char* Number(char* to, uint64_t number) { return std::to_chars(to, to + 20, number).ptr; }
    std::string_view SpellId() const {
        const auto column = layout_->SpellIdColumn();
        return column ? rows_->Cell(spell_->first, *column) : std::string_view();
    }
    std::string_view Id(size_t row) const {
        const auto column = spell_->mode->idColumn;
        return column ? rows_->Cell(row, *column) : std::string_view();
    }
    // The row an element of this level belongs to: the spell's first, or the current episode's.
    size_t RowOf(bool spellLevel) const { return spell_->first + (spellLevel ? 0 : episodes_); }
    // The line, Group and SpellId.
    char* Lead(char* to, size_t row) const {
        to = Number(to, rows_->Line(row));
        to = Cell(to, spell_->mode->mode->name);
        return Cell(to, SpellId());
    }
    char* Keep(char* to, size_t row) const {
        for (const size_t column : layout_->KeepColumns()) to = Cell(to, rows_->Cell(row, column));
        return to;
    }

    void EpisodeRow(size_t episode) {
        const size_t row = spell_->first + episode;
        const std::string_view id = Id(row);
        const size_t room = kLeadRoom + CellsRoom(episodeCells_) + 1 + CsvCellRoom(id.size()) + KeepRoom(row);
        char* to = MakeRoom(out_->episodes, room);
        to = Lead(to, row);
        to = Cell(to, id);
        for (const std::string_view cell : episodeCells_) to = Cell(to, cell);
        to = Keep(to, row);
        *to++ = '\n';
        CutAt(out_->episodes, to);
    }

    void UnbundledRow(bool spellLevel, std::string_view hrg) {
        const size_t row = RowOf(spellLevel);
        const std::string_view spellId = SpellId(), id = spellLevel ? std::string_view() : Id(row);
        const size_t room = kLeadRoom + CsvCellRoom(spellId.size()) + CsvCellRoom(id.size()) +
                            CsvCellRoom(std::string_view("episode").size()) + CsvCellRoom(hrg.size()) + 1;
        char* to = MakeRoom(out_->unbundled, room);
        to = Number(to, rows_->Line(row));
        to = Cell(to, spellId);
        to = Cell(to, id);
        to = Cell(to, spellLevel ? "spell" : "episode");
        to = Cell(to, hrg);
        *to++ = '\n';
        CutAt(out_->unbundled, to);
    }

    void ErrorRow(bool spellLevel) {
        const size_t row = RowOf(spellLevel);
        const std::string_view spellId = SpellId(), id = spellLevel ? std::string_view() : Id(row);
        size_t room = kLeadRoom + CsvCellRoom(spellId.size()) + CsvCellRoom(id.size());
        for (const std::string_view part : parts_) room += 1 + CsvCellRoom(part.size());
        char* to = MakeRoom(out_->errors, room);
        to = Number(to, rows_->Line(row));
        to = Cell(to, spellId);
        to = Cell(to, id);
        for (const std::string_view part : parts_) to = Cell(to, part);
        *to++ = '\n';
        CutAt(out_->errors, to);
    }

    const FlatColumns& columns_;
    const CsvOptions& options_;
    const int episodeHrg_;
    const int spellHrg_;
    rapidjson::Reader reader_;
    ResponseScanner scanned_;

    // The spell of the response being walked, and where its rows go.
    const CsvRows* rows_ = nullptr;
    const CsvLayout* layout_ = nullptr;
    const SpellRows* spell_ = nullptr;
    FlatOutput* out_ = nullptr;
    HrgTally* tally_ = nullptr;
    bool spellLevelHrg_ = false;

    std::vector<std::string_view> spellCells_, episodeCells_;
    std::vector<bool> spellSet_, episodeSet_;
    std::string joined_;
    std::vector<Frame> stack_;
    Role role_ = Role::None;
    int column_ = -1;
    bool unbundled_ = false;
    bool successSeen_ = false, spellErrorsSeen_ = false, episodesSeen_ = false, spellUnbundledSeen_ = false;
    bool episodeErrorsSeen_ = false, episodeUnbundledSeen_ = false;
    std::array<std::string_view, 4> parts_{};
    std::array<bool, 4> partSet_{};
    size_t episodes_ = 0;
};

ResponseFlattener::ResponseFlattener(const FlatColumns& columns, const CsvOptions& options)
    : walk_(std::make_unique<Walk>(columns, options)) {}

ResponseFlattener::~ResponseFlattener() = default;

void ResponseFlattener::Add(char* response, const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell,
                            FlatOutput& out, HrgTally& tally) {
    walk_->Run(response, rows, layout, spell, out, tally);
}

const ResponseScanner& ResponseFlattener::Scanned() const { return walk_->Scanned(); }

}  // namespace quorvane::host
