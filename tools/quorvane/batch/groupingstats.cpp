#include "quorvane/batch/groupingstats.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cstddef>

#include "quorvane/core/hosterror.h"

namespace quorvane::host {
namespace {

// Bounds the tallies, whatever texts a plug-in writes; the merged tally too, where which texts go to
// "(others)" would depend on the order the workers finish. A classification's HRGs and messages stay
// well below it, even at national scale (some 50,000 HRG texts), so that the counts of real data are
// exact and the same on any number of threads.
constexpr size_t kMaxDistinct = size_t{1} << 18;
constexpr size_t kMaxModes = 64;
constexpr std::string_view kOther = "(others)";
constexpr size_t kShown = 10;

constexpr const char* kNotJson = "not JSON";
constexpr const char* kNotObject = "not a JSON object";
constexpr const char* kNoGroup = "no \"Group\"";
constexpr const char* kGroupNotText = "\"Group\" not a text";

// Reads as far as the top-level "Group" member when it is a text, else to the end.
class GroupScanner : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupScanner> {
public:
    RequestShape shape;
    bool rootIsObject = false;
    bool found = false;

    bool Default() { return Value(); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (wanted_ && depth_ == 1) {
            shape.group.assign(text, length);
            found = true;
            return false;
        }
        return Value();
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        wanted_ = depth_ == 1 && !seenGroup_ && std::string_view(text, length) == "Group";
        if (wanted_) seenGroup_ = true;
        return true;
    }
    bool StartObject() {
        if (depth_ == 0) rootIsObject = true;
        return Open();
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }
    bool SawGroup() const { return seenGroup_; }

private:
    bool Value() {
        wanted_ = false;
        return true;
    }
    bool Open() {
        wanted_ = false;
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }

    size_t depth_ = 0;
    bool wanted_ = false;
    bool seenGroup_ = false;
};

template <class Tally>
void PrintTop(std::FILE* out, const char* title, const Tally& tally) {
    if (tally.empty()) return;
    std::vector<std::pair<std::string, uint64_t>> rows(tally.begin(), tally.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (rows.size() > kShown) rows.resize(kShown);
    std::fprintf(out, "%s:\n", title);
    for (const auto& [text, count] : rows)
        std::fprintf(out, "  %10llu  %s\n", static_cast<unsigned long long>(count), text.c_str());
}

}  // namespace

RequestShape InspectRequest(const char* request) {
    GroupScanner scanner;
    // The parser copies texts onto its stack; that stack starts on this one. Iterative, so that a
    // request nested a million levels deep costs no stack.
    alignas(std::max_align_t) char stackBuffer[1024];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> reader(
        &stackAllocator, 256);
    rapidjson::StringStream stream(request);
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, scanner);
    if (scanner.found) return std::move(scanner.shape);
    if (result.IsError())
        scanner.shape.problem = kNotJson;
    else if (!scanner.rootIsObject)
        scanner.shape.problem = kNotObject;
    else if (!scanner.SawGroup())
        scanner.shape.problem = kNoGroup;
    else
        scanner.shape.problem = kGroupNotText;
    return std::move(scanner.shape);
}

void GroupingStats::Count(Tally& tally, std::string_view key, uint64_t times) {
    auto it = tally.find(key);
    if (it == tally.end()) it = tally.try_emplace(std::string(tally.size() < kMaxDistinct ? key : kOther)).first;
    it.value() += times;
}

const char* GroupingStats::Add(const char* request, char* response, LinePlace place) {
    const RequestShape shape = InspectRequest(request);
    scanner_.Scan(response);
    Add(shape.group, scanner_, place);
    if (scanner_.success) return nullptr;
    // The plug-in answers {} to any line whose "Group" the host can read only when the rest is broken.
    return shape.problem != nullptr ? shape.problem : kNotJson;
}

void GroupingStats::Add(std::string_view group, const ResponseScanner& scanned, LinePlace place) {
    ++records_;
    if (!scanned.success) {
        notRequests_.Add(place);
        return;
    }
    std::string mode(group);
    if (modes_.size() >= kMaxModes && modes_.count(mode) == 0) mode = kOther;
    ModeCounts& counts = modes_[mode];

    if (mode == kSpellMode) {
        if (!scanned.spellHrg.empty()) Count(spellHrgs_, scanned.spellHrg);
    } else {
        for (const std::string_view hrg : scanned.episodeHrgs)
            if (!hrg.empty()) Count(episodeHrgs_, hrg);
    }
    ++(scanned.Grouped(mode) ? counts.grouped : counts.ungrouped);

    for (const ResponseScanner::Error& error : scanned.errors) {
        errorKey_.assign(error.field);
        if (!errorKey_.empty() && !error.message.empty()) errorKey_ += ' ';
        errorKey_.append(error.message);
        Count(errors_, errorKey_);
    }
}

void GroupingStats::AddOversized(LinePlace place) {
    ++records_;
    oversized_.Add(place);
}

void GroupingStats::Merge(const GroupingStats& other) {
    records_ += other.records_;
    notRequests_.Merge(other.notRequests_);
    oversized_.Merge(other.oversized_);
    for (const auto& [mode, counts] : other.modes_) {
        ModeCounts& mine = modes_[mode];
        mine.grouped += counts.grouped;
        mine.ungrouped += counts.ungrouped;
    }
    for (const auto& [hrg, count] : other.spellHrgs_) Count(spellHrgs_, hrg, count);
    for (const auto& [hrg, count] : other.episodeHrgs_) Count(episodeHrgs_, hrg, count);
    for (const auto& [error, count] : other.errors_) Count(errors_, error, count);
}

std::string GroupingStats::FirstNotRequests(const std::vector<std::string>& inputs) const {
    return notRequests_.Places(inputs);
}

void GroupingStats::Print(std::FILE* out, double seconds, const std::vector<std::string>& inputs,
                          uint64_t maxResponse) const {
    const double rate = seconds > 0 ? static_cast<double>(records_) / seconds : 0;
    std::fprintf(out, "%llu records in %.2f s (%.0f records/s)\n", static_cast<unsigned long long>(records_), seconds,
                 rate);
    if (!modes_.empty()) std::fprintf(out, "  %-8s %12s %12s\n", "mode", "grouped", "ungrouped");
    for (const auto& [mode, counts] : modes_)
        std::fprintf(out, "  %-8s %12llu %12llu\n", mode.empty() ? "(none)" : mode.c_str(),
                     static_cast<unsigned long long>(counts.grouped),
                     static_cast<unsigned long long>(counts.ungrouped));
    if (notRequests_.count > 0)
        std::fprintf(
            out, "  %llu lines were not a grouping request (not JSON, or no \"Group\"): answered {}\n    first: %s\n",
            static_cast<unsigned long long>(notRequests_.count), notRequests_.Places(inputs).c_str());
    if (oversized_.count > 0)
        std::fprintf(
            out, "  %llu lines had a response longer than --max-response (%llu bytes): answered {}\n    first: %s\n",
            static_cast<unsigned long long>(oversized_.count), static_cast<unsigned long long>(maxResponse),
            oversized_.Places(inputs).c_str());
    PrintTop(out, "most frequent HRGs of APC spells", spellHrgs_);
    PrintTop(out, "most frequent HRGs of episodes (the other modes)", episodeHrgs_);
    PrintTop(out, "most frequent errors", errors_);
}

GroupingStats SummarizeRun(const std::vector<GroupingStats>& workers, std::FILE* out, double seconds,
                           const std::vector<std::string>& inputs, uint64_t maxResponse) {
    GroupingStats stats;
    for (const GroupingStats& worker : workers) stats.Merge(worker);
    if (stats.Records() == 0) throw HostError(exit_status::kUsage, "the input holds no requests");
    if (out != nullptr) stats.Print(out, seconds, inputs, maxResponse);
    if (stats.Requests() == 0 && stats.Oversized() == 0)
        throw HostError(exit_status::kUsage,
                        "no line of the input is a grouping request (not JSON, or no \"Group\"); first: " +
                            stats.FirstNotRequests(inputs));
    return stats;
}

}  // namespace quorvane::host
