#include "modes/common/spellvalidator.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <set>
#include <string_view>

#include "base/numbers.h"

namespace quorvane {
namespace {

constexpr size_t kMaxEpisodes = 87;
constexpr std::string_view kAgeMissing = "Age must be present in every episode";

// The cross-episode checks concern episode items, so their errors carry the episode section.
void AddEpisodeError(Spell& spell, std::string_view field, MessageCode code) {
    spell.AddError(MakeError(field, {}, code, ErrorSection::Episode));
}

// Adds the error only the first time `reported` is raised in the spell.
void ReportOnce(Spell& spell, bool& reported, std::string_view field, MessageCode code) {
    if (reported) return;
    reported = true;
    AddEpisodeError(spell, field, code);
}

// The ids met so far. Nearly every spell has few episodes, and their ids are scanned on the stack; past
// that they go to a tree, so that a spell of very many episodes still takes n log n.
class SeenIds {
public:
    // False when `id` was met before.
    bool Add(std::string_view id) {
        if (tree_.empty()) {
            if (std::find(few_.begin(), few_.end(), id) != few_.end()) return false;
            if (few_.size() < kFew) {
                few_.push_back(id);
                return true;
            }
            tree_.insert(few_.begin(), few_.end());
        }
        return tree_.insert(id).second;
    }

private:
    static constexpr size_t kFew = 16;
    boost::container::small_vector<std::string_view, kFew> few_;
    std::set<std::string_view> tree_;
};

// Read by access: an absent item is inserted empty and counts as 0.
int32_t NumberOf(Episode& episode, const ItemName& name) { return PrefixInt(episode.Item(name)); }

}  // namespace

bool SpellValidator::ValidateSpell(Spell& spell) const {
    bool ok = true;
    auto& episodes = spell.episodes;
    if (episodes.empty() || episodes.size() > kMaxEpisodes) {
        ok = false;
        AddEpisodeError(spell, {}, MessageCode::TooManyEpisodes);
    }

    // Views into the episodes' values; the checks below add items but change none.
    SeenIds seenIds;
    std::vector<std::string_view> inconsistent;
    bool falls = false;
    bool rises = false;
    bool notUnique = false;
    if (!episodes.empty())
        if (const std::string* id = episodes.front().FindItem(item::Id)) seenIds.Add(*id);

    for (size_t i = 1; i < episodes.size(); ++i) {
        Episode& earlier = episodes[i - 1];
        Episode& later = episodes[i];

        for (const ItemName& name : consistencyItems) {
            const std::string* a = earlier.FindItem(name);
            const std::string* b = later.FindItem(name);
            if (a != nullptr && b != nullptr && *a == *b) continue;
            ok = false;
            if (std::find(inconsistent.begin(), inconsistent.end(), name.text) != inconsistent.end()) continue;
            inconsistent.push_back(name.text);
            AddEpisodeError(spell, name.text, MessageCode::Inconsistent);
        }

        if (!earlier.HasItem(item::Age) || !later.HasItem(item::Age)) {
            spell.AddError(MakeError("Age", kAgeMissing, MessageCode::CustomText, ErrorSection::Episode));
            return false;
        }
        const int32_t earlierAge = NumberOf(earlier, item::Age);
        const int32_t laterAge = NumberOf(later, item::Age);
        const int32_t allowedRise = WrapDiv(WrapAdd(NumberOf(earlier, item::EpiDurValue), 365), 365);
        if (laterAge < earlierAge) {
            ok = false;
            ReportOnce(spell, falls, "Age", MessageCode::Falls);
        }
        if (WrapSub(laterAge, earlierAge) > allowedRise) {
            ok = false;
            ReportOnce(spell, rises, "Age", MessageCode::RisesTooMuch);
        }

        const std::string* earlierId = earlier.FindItem(item::Id);
        const std::string* laterId = later.FindItem(item::Id);
        if (earlierId != nullptr && laterId != nullptr && !seenIds.Add(*laterId)) {
            ok = false;
            ReportOnce(spell, notUnique, "Id", MessageCode::NotUnique);
        }
    }

    const bool fieldsOk = Validate(spell);
    return ok && fieldsOk;
}

}  // namespace quorvane
