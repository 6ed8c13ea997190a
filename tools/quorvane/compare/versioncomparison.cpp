#include "quorvane/compare/versioncomparison.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "quorvane/batch/groupingstats.h"

namespace quorvane::host {
namespace {

// Bounds the counts whatever texts the requests and the plug-in hold, as the batch summary does: a
// classification's HRGs stay well below it, so that the counts of real data are exact.
constexpr size_t kMaxDistinct = size_t{1} << 18;
constexpr size_t kMaxModes = 64;
constexpr std::string_view kOther = "(others)";

void AppendKey(std::string& key, std::string_view from, std::string_view to) {
    const auto length = static_cast<uint32_t>(from.size());
    key.append(reinterpret_cast<const char*>(&length), sizeof length);
    key.append(from).append(to);
}

std::pair<std::string_view, std::string_view> SplitKey(std::string_view key) {
    uint32_t length = 0;
    std::memcpy(&length, key.data(), sizeof length);
    key.remove_prefix(sizeof length);
    return {key.substr(0, length), key.substr(length)};
}

}  // namespace

const char* LevelName(Level level) { return level == Level::Spell ? "spell" : "episode"; }

void VersionComparison::Totals::Merge(const Totals& other) {
    records += other.records;
    changed += other.changed;
    hrgChanged += other.hrgChanged;
    errorsOnly += other.errorsOnly;
    newlyGrouped += other.newlyGrouped;
    noLongerGrouped += other.noLongerGrouped;
}

VersionComparison::Mode& VersionComparison::ModeOf(const std::string& group) {
    const auto it = modes_.find(group);
    if (it != modes_.end()) return it->second;
    return modes_[modes_.size() < kMaxModes ? group : std::string(kOther)];
}

void VersionComparison::Count(Tally& tally, std::string_view key, uint64_t times) {
    static const std::string others = [] {
        std::string key;
        AppendKey(key, kOther, kOther);
        return key;
    }();
    auto it = tally.find(key);
    if (it == tally.end()) it = tally.try_emplace(std::string(tally.size() < kMaxDistinct ? key : others)).first;
    it.value() += times;
}

void VersionComparison::Count(Tally& tally, std::string_view from, std::string_view to) {
    key_.clear();
    AppendKey(key_, from, to);
    Count(tally, key_, 1);
}

bool VersionComparison::CountTransitions(Mode& mode, const ResponseScanner& base, const ResponseScanner& next) {
    bool changed = false;
    if (!base.spellHrg.empty() || !next.spellHrg.empty()) {
        Count(mode.spells, base.spellHrg, next.spellHrg);
        changed = base.spellHrg != next.spellHrg;
    }
    const size_t inBase = base.episodeHrgs.size(), inNext = next.episodeHrgs.size();
    // Episodes pair by position; one that only one version's response has pairs with no HRG.
    for (size_t i = 0; i < std::max(inBase, inNext); ++i) {
        const std::string_view from = i < inBase ? base.episodeHrgs[i] : std::string_view();
        const std::string_view to = i < inNext ? next.episodeHrgs[i] : std::string_view();
        Count(mode.episodes, from, to);
        changed = changed || from != to || i >= inBase || i >= inNext;
    }
    return changed;
}

bool VersionComparison::Add(const char* request, char* base, char* next, LinePlace place) {
    ++lines_;
    const bool baseAnswered = base_.Scan(base) && base_.success;
    const bool nextAnswered = next == nullptr ? baseAnswered : next_.Scan(next) && next_.success;
    if (!baseAnswered && !nextAnswered) {
        notRequests_.Add(place);
        return false;
    }
    const std::string group = InspectRequest(request).group;
    Mode& mode = ModeOf(group);
    ++mode.totals.records;
    if (next == nullptr) {
        CountTransitions(mode, base_, base_);
        return true;
    }
    ++mode.totals.changed;
    if (CountTransitions(mode, base_, next_))
        ++mode.totals.hrgChanged;
    else if (base_.errors != next_.errors)
        ++mode.totals.errorsOnly;
    const bool groupedBefore = base_.Grouped(group), groupedNow = next_.Grouped(group);
    if (groupedNow && !groupedBefore) ++mode.totals.newlyGrouped;
    if (groupedBefore && !groupedNow) ++mode.totals.noLongerGrouped;
    return true;
}

void VersionComparison::AddOversized(LinePlace place) {
    ++lines_;
    oversized_.Add(place);
}

void VersionComparison::Merge(const VersionComparison& other) {
    lines_ += other.lines_;
    notRequests_.Merge(other.notRequests_);
    oversized_.Merge(other.oversized_);
    for (const auto& [group, theirs] : other.modes_) {
        Mode& mine = ModeOf(group);
        mine.totals.Merge(theirs.totals);
        for (const auto& [key, count] : theirs.spells) Count(mine.spells, key, count);
        for (const auto& [key, count] : theirs.episodes) Count(mine.episodes, key, count);
    }
}

std::map<std::string, VersionComparison::Totals> VersionComparison::Modes() const {
    std::map<std::string, Totals> modes;
    for (const auto& [group, mode] : modes_) modes.emplace(group, mode.totals);
    return modes;
}

VersionComparison::Totals VersionComparison::All() const {
    Totals all;
    for (const auto& [group, mode] : modes_) all.Merge(mode.totals);
    return all;
}

std::vector<Transition> VersionComparison::Transitions() const {
    std::vector<Transition> rows;
    for (const auto& [group, mode] : modes_) {
        for (const auto* tally : {&mode.spells, &mode.episodes}) {
            const Level level = tally == &mode.spells ? Level::Spell : Level::Episode;
            for (const auto& [key, count] : *tally) {
                const auto [from, to] = SplitKey(key);
                rows.push_back({group, level, std::string(from), std::string(to), count});
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Transition& a, const Transition& b) {
        return std::tie(a.mode, a.level, b.count, a.from, a.to) < std::tie(b.mode, b.level, a.count, b.from, b.to);
    });
    return rows;
}

}  // namespace quorvane::host
