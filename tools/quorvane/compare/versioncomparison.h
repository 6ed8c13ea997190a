#pragma once
// What changes between the responses of two versions of the reference data to the same requests: per
// mode, the records, those whose response changed, whose HRG changed, whose errors alone changed, and
// those one version groups and the other does not; and every HRG transition of spells and of episodes
// with its count, the unchanged ones included. A worker counts into its own; they are merged at the end.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "base/texttable.h"
#include "quorvane/batch/countedlines.h"
#include "quorvane/batch/inputreader.h"
#include "quorvane/batch/responsescanner.h"

namespace quorvane::host {

enum class Level : uint8_t { Spell, Episode };
// "spell" or "episode".
const char* LevelName(Level level);

struct Transition {
    std::string mode;
    Level level = Level::Spell;
    std::string from;  // empty: no HRG, or no such episode, in the base version's response
    std::string to;
    uint64_t count = 0;
};

class VersionComparison {
public:
    struct Totals {
        uint64_t records = 0;
        uint64_t changed = 0;          // the two responses differ
        uint64_t hrgChanged = 0;       // the spell's or an episode's HRG differs
        uint64_t errorsOnly = 0;       // the errors differ and no HRG does
        uint64_t newlyGrouped = 0;     // grouped by the new version only
        uint64_t noLongerGrouped = 0;  // grouped by the base version only
        // Changed in items other than the HRGs and the errors alone.
        uint64_t OtherOnly() const { return changed - hrgChanged - errorsOnly; }
        void Merge(const Totals& other);
    };

    // Counts one line from its request and the two versions' responses, NUL-terminated texts that are
    // parsed in place and left changed; `next` is null when its text is that of `base`. False when
    // the line was no grouping request (neither response says "Success").
    bool Add(const char* request, char* base, char* next, LinePlace place);
    // Counts a line that either version answered with a response longer than the run takes.
    void AddOversized(LinePlace place);
    void Merge(const VersionComparison& other);

    // Every line, requests or not.
    uint64_t Lines() const { return lines_; }
    // By mode, in the byte order of the mode texts; "(others)" past 64 modes.
    std::map<std::string, Totals> Modes() const;
    Totals All() const;
    const CountedLines& NotRequests() const { return notRequests_; }
    const CountedLines& Oversized() const { return oversized_; }
    // Sorted by mode, level (spells first) and count (the largest first), then by the HRGs.
    std::vector<Transition> Transitions() const;

private:
    // Keyed by the two HRGs: the length of the first as four bytes, the first, the second.
    using Tally = tsl::hopscotch_map<std::string, uint64_t, TextHash, TextEqual>;
    struct Mode {
        Totals totals;
        Tally spells;
        Tally episodes;
    };

    Mode& ModeOf(const std::string& group);
    // "(others)" to "(others)" takes what comes past the bound.
    static void Count(Tally& tally, std::string_view key, uint64_t times);
    void Count(Tally& tally, std::string_view from, std::string_view to);
    // Counts every level's transition; true when any HRG differs.
    bool CountTransitions(Mode& mode, const ResponseScanner& base, const ResponseScanner& next);

    uint64_t lines_ = 0;
    CountedLines notRequests_;
    CountedLines oversized_;
    std::map<std::string, Mode> modes_;
    ResponseScanner base_;  // scratch for Add, kept for its room
    ResponseScanner next_;
    std::string key_;  // scratch too
};

}  // namespace quorvane::host
