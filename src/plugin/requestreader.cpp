#include "plugin/requestreader.h"

#include <rapidjson/reader.h>

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/shortbytes.h"

namespace quorvane {
namespace {

constexpr size_t kParseStackCapacity = 2 * 1024;
constexpr size_t kUsualEpisodes = 8;
// How deep the recursive parser reads: the deepest place read is the fifth level (root, spell, episode
// list, episode, item array), and containers nothing is read from seldom nest more than a few levels.
constexpr size_t kMaxRecursiveNesting = 32;

// Only the first eight characters of the name count.
bool IsEpisodeList(std::string_view name) {
    constexpr std::string_view kPrefix = "Episodes";
    return name.size() >= kPrefix.size() && std::memcmp(name.data(), kPrefix.data(), kPrefix.size()) == 0;
}

// Parser events in, items out. Containers the protocol does not read are counted through, not kept,
// so nesting of any depth costs nothing but the parser's own stack.
class RequestHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestHandler> {
public:
    RequestHandler(RequestRoot& root, Spell& spell, size_t maxNesting)
        : root_(root), spell_(spell), maxNesting_(maxNesting) {}

    // Whether the parse stopped at the nesting limit rather than at the end or at an error.
    bool StoppedTooDeep() const { return tooDeep_; }

    // Numbers, booleans and null: read nowhere, though a root member counts as met.
    bool Default() {
        if (skipped_ == 0 && Current() == Place::Root) TakeRootMember();
        return true;
    }

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        key_ = {text, length};
        return true;
    }

    bool String(const char* data, rapidjson::SizeType length, bool) {
        if (skipped_ > 0) return true;
        const std::string_view text(data, length);
        switch (Current()) {
            case Place::Root:
                if (TakeRootMember() == RootMember::Group) {
                    root_.groupIsText = true;
                    root_.group = text;
                }
                break;
            case Place::Spell:
                if (!IsEpisodeList(key_)) SetItem(spell_, text);
                break;
            case Place::Episode:
                SetItem(*episode_, text);
                break;
            case Place::ItemArray:
            case Place::NameArray:
                elements_.push_back(text);
                break;
            default:
                break;
        }
        return true;
    }

    bool StartObject() {
        if (depth_ + skipped_ >= maxNesting_) return StopTooDeep();
        if (skipped_ > 0) return Skip();
        switch (Current()) {
            case Place::Top:
                root_.isObject = true;
                return Enter(Place::Root);
            case Place::Root:
                return TakeRootMember() == RootMember::Spell ? Enter(Place::Spell) : Skip();
            case Place::EpisodeList:
                // An Episode is costly to move, and most spells have no more than this.
                if (spell_.episodes.capacity() == 0) spell_.episodes.reserve(kUsualEpisodes);
                episode_ = &spell_.episodes.emplace_back();
                return Enter(Place::Episode);
            default:
                return Skip();
        }
    }

    bool StartArray() {
        if (depth_ + skipped_ >= maxNesting_) return StopTooDeep();
        if (skipped_ > 0) return Skip();
        switch (Current()) {
            case Place::Root:
                switch (TakeRootMember()) {
                    case RootMember::ExtraSpellItems:
                        root_.hasExtraSpellItems = true;
                        names_ = &root_.extraSpellItems;
                        return Enter(Place::NameArray);
                    case RootMember::ExtraEpisodeItems:
                        root_.hasExtraEpisodeItems = true;
                        names_ = &root_.extraEpisodeItems;
                        return Enter(Place::NameArray);
                    default:
                        return Skip();
                }
            case Place::Spell:
                if (IsEpisodeList(key_)) return Enter(Place::EpisodeList);
                list_ = ArrayOf(spell_);
                return Enter(Place::ItemArray);
            case Place::Episode:
                list_ = ArrayOf(*episode_);
                return Enter(Place::ItemArray);
            default:
                return Skip();
        }
    }

    bool EndObject(rapidjson::SizeType) { return Leave(); }

    bool EndArray(rapidjson::SizeType) {
        if (skipped_ > 0) return Leave();
        // The elements are gathered first so that each array takes its room once. A repeated member
        // adds to the same array: the request's memory never takes old room back, so the array at
        // least doubles, keeping what it leaves behind within its own final size.
        if (Current() == Place::ItemArray) {
            const size_t needed = list_->size() + elements_.size();
            if (needed > list_->capacity()) list_->reserve(std::max(needed, 2 * list_->capacity()));
            for (std::string_view element : elements_) list_->emplace_back(element);
        } else if (Current() == Place::NameArray) {
            names_->insert(names_->end(), elements_.begin(), elements_.end());
        }
        elements_.clear();
        return Leave();
    }

private:
    enum class Place : uint8_t { Top, Root, Spell, EpisodeList, Episode, ItemArray, NameArray };
    // The members of the root that the protocol reads; Other for the rest.
    enum class RootMember : uint8_t { Other, Group, Spell, ExtraSpellItems, ExtraEpisodeItems };
    // Root, spell, episode list, episode, item array: the deepest place read.
    static constexpr size_t kMaxDepth = 5;

    Place Current() const { return depth_ == 0 ? Place::Top : places_[depth_ - 1]; }

    bool Enter(Place place) {
        places_[depth_++] = place;
        return true;
    }
    bool Skip() {
        ++skipped_;
        return true;
    }
    bool StopTooDeep() {
        tooDeep_ = true;
        return false;
    }
    bool Leave() {
        if (skipped_ > 0)
            --skipped_;
        else
            --depth_;
        return true;
    }

    // The root member whose value comes now, Other unless the protocol reads it and it is the first of
    // its name, whatever its type; called once for each value of the root.
    RootMember TakeRootMember() {
        const RootMember member = SameText(key_, "Group")               ? RootMember::Group
                                  : SameText(key_, "Spell")             ? RootMember::Spell
                                  : SameText(key_, "ExtraSpellItems")   ? RootMember::ExtraSpellItems
                                  : SameText(key_, "ExtraEpisodeItems") ? RootMember::ExtraEpisodeItems
                                                                        : RootMember::Other;
        const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(member));
        if (member == RootMember::Other || (seenMembers_ & bit) != 0) return RootMember::Other;
        seenMembers_ |= bit;
        return member;
    }

    // The names stay in the request's text, which outlives the records.
    TextList* ArrayOf(ItemRecord& record) {
        return record.arrayItems.try_emplace_borrowed(ResolveItemName(key_)).first;
    }

    void SetItem(ItemRecord& record, std::string_view text) {
        auto [stored, inserted] = record.items.try_emplace_borrowed(ResolveItemName(key_), text);
        if (!inserted) stored->assign(text.data(), text.size());
    }

    RequestRoot& root_;
    Spell& spell_;
    size_t maxNesting_;
    bool tooDeep_ = false;
    Place places_[kMaxDepth];
    size_t depth_ = 0;
    size_t skipped_ = 0;  // depth inside containers nothing is read from
    std::string_view key_;
    Episode* episode_ = nullptr;
    TextList* list_ = nullptr;
    NameList* names_ = nullptr;
    boost::container::small_vector<std::string_view, 16> elements_;
    uint8_t seenMembers_ = 0;  // a bit for each RootMember already met
};

}  // namespace

ReadResult ReadRequest(RequestText& text, RequestRoot& root, Spell& spell, Parser parser) {
    // Its stack is taken only by the iterative parser, so only a deep request allocates one.
    rapidjson::Reader reader(nullptr, kParseStackCapacity);
    rapidjson::InsituStringStream stream(text.Get());
    const bool recursive = parser == Parser::Recursive;
    RequestHandler handler(root, spell, recursive ? kMaxRecursiveNesting : SIZE_MAX);
    const bool parsed =
        recursive
            ? !reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError()
            : !reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream, handler).IsError();
    if (parsed) return ReadResult::Read;
    return handler.StoppedTooDeep() ? ReadResult::TooDeep : ReadResult::NotJson;
}

}  // namespace quorvane
