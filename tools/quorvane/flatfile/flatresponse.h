#pragma once
// Responses as flat rows: episodes.csv, spells.csv, unbundled.csv and errors.csv, and the HRG counts
// of summary.csv.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "base/texttable.h"
#include "quorvane/batch/responsescanner.h"
#include "quorvane/flatfile/csvoptions.h"
#include "quorvane/flatfile/csvspells.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {

// The columns of episodes.csv and spells.csv for the modes a run may meet. Immutable once built.
class FlatColumns {
public:
    FlatColumns(const std::vector<const ModeSchema*>& modes, const CsvOptions& options);

    std::string EpisodesHeader() const;
    std::string SpellsHeader() const;
    size_t EpisodeFields() const { return episode_.names.size(); }
    size_t SpellFields() const { return spell_.names.size(); }
    // -1 for a name that is no column.
    int EpisodeColumn(std::string_view name) const { return episode_.Find(name); }
    int SpellColumn(std::string_view name) const { return spell_.Find(name); }
    // Whether the mode's HRG is the spell's (counted once a spell) or each episode's.
    static bool SpellLevelHrg(const ModeSchema& mode);

private:
    // Looked up for every member of every response: a name's length and first and last bytes pick
    // its slot, and a slot two names share falls back to the hash table.
    class Columns {
    public:
        Columns() { slots_.fill(kNone); }
        void Append(const std::string& name);  // a name met before is not added again
        int Find(std::string_view name) const;
        std::vector<std::string> names;  // the output fields, then the extra items

    private:
        static constexpr int kNone = -1;
        static constexpr int kShared = -2;
        static size_t Slot(std::string_view name) {
            return name.empty() ? 0
                                : (name.size() * 7 + static_cast<unsigned char>(name.front()) * 3 +
                                   static_cast<unsigned char>(name.back())) &
                                      255;
        }
        std::array<int, 256> slots_;
        tsl::hopscotch_map<std::string, int, TextHash, TextEqual> all_;
    };

    Columns episode_;
    Columns spell_;
    std::vector<std::string> keep_;
    char delimiter_;
};

// The HRGs of summary.csv: how often each mode gave each, at the level it groups at.
class HrgTally {
public:
    void Count(std::string_view mode, bool spellLevel, std::string_view hrg, uint64_t times = 1);
    void Merge(const HrgTally& other);
    // summary.csv: by mode, then the most frequent first.
    std::string Csv(char delimiter) const;

private:
    // Looked up by a view, so that counting makes no text; a run meets a few modes.
    struct Level {
        std::string mode;
        bool spellLevel;
        tsl::hopscotch_map<std::string, uint64_t, TextHash, TextEqual> counts;
    };
    std::vector<Level> levels_;
};

// One batch's share of each output file.
struct FlatOutput {
    std::string episodes, spells, unbundled, errors;
};

// Not thread-safe (it keeps scratch room); one per worker.
class ResponseFlattener {
public:
    ResponseFlattener(const FlatColumns& columns, const CsvOptions& options);
    ~ResponseFlattener();
    ResponseFlattener(const ResponseFlattener&) = delete;
    ResponseFlattener& operator=(const ResponseFlattener&) = delete;

    // Adds the rows of one grouped spell; every row of the spell gets its line in episodes.csv, whatever
    // the response holds. The response (NUL-terminated) is parsed in place and left changed; null
    // stands for none, when the plug-in's was not taken.
    void Add(char* response, const CsvRows& rows, const CsvLayout& layout, const SpellRows& spell, FlatOutput& out,
             HrgTally& tally);
    // What the batch summary counts of the last response added; its texts point into that response.
    const ResponseScanner& Scanned() const;

private:
    class Walk;  // the pass over one response, with the room it keeps between responses
    std::unique_ptr<Walk> walk_;
};

}  // namespace quorvane::host
