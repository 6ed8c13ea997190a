#include "quorvane/groupingstats.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cstddef>
#include <vector>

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

// Reads only as far as the top-level "Group" member.
class GroupScanner : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupScanner> {
public:
    std::string group;

    bool Default() { return Value(); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (wanted_ && depth_ == 1) {
            group.assign(text, length);
            return false;
        }
        return Value();
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        wanted_ = depth_ == 1 && std::string_view(text, length) == "Group";
        return true;
    }
    bool StartObject() { return Open(); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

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

    int depth_ = 0;
    bool wanted_ = false;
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

std::string RequestGroup(const char* request) {
    GroupScanner scanner;
    // The parser copies texts onto its stack; that stack starts on this one.
    alignas(std::max_align_t) char stackBuffer[1024];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> reader(
        &stackAllocator, 256);
    rapidjson::StringStream stream(request);
    reader.Parse(stream, scanner);
    return std::move(scanner.group);
}

void GroupingStats::Count(Tally& tally, std::string_view key, uint64_t times) {
    auto it = tally.find(key);
    if (it == tally.end()) it = tally.try_emplace(std::string(tally.size() < kMaxDistinct ? key : kOther)).first;
    it.value() += times;
}

void GroupingStats::Add(const char* request, char* response) {
    ++records_;
    if (!scanner_.Scan(response) || !scanner_.success) {
        ++notRequests_;
        return;
    }
    std::string mode = RequestGroup(request);
    if (modes_.size() >= kMaxModes && modes_.count(mode) == 0) mode = kOther;
    ModeCounts& counts = modes_[mode];
    ++(*scanner_.success ? counts.grouped : counts.ungrouped);

    for (const std::string_view message : scanner_.messages) Count(errors_, message);
    // The spell's HRG where the mode writes one, else each episode's.
    if (!scanner_.spellHrg.empty()) {
        Count(hrgs_, scanner_.spellHrg);
    } else {
        for (const std::string_view hrg : scanner_.episodeHrgs) Count(hrgs_, hrg);
    }
}

void GroupingStats::Merge(const GroupingStats& other) {
    records_ += other.records_;
    notRequests_ += other.notRequests_;
    for (const auto& [mode, counts] : other.modes_) {
        ModeCounts& mine = modes_[mode];
        mine.grouped += counts.grouped;
        mine.ungrouped += counts.ungrouped;
    }
    for (const auto& [hrg, count] : other.hrgs_) Count(hrgs_, hrg, count);
    for (const auto& [message, count] : other.errors_) Count(errors_, message, count);
}

void GroupingStats::Print(std::FILE* out, double seconds) const {
    const double rate = seconds > 0 ? static_cast<double>(records_) / seconds : 0;
    std::fprintf(out, "%llu records in %.2f s (%.0f records/s)\n", static_cast<unsigned long long>(records_),
                 seconds, rate);
    if (!modes_.empty()) std::fprintf(out, "  %-8s %12s %12s\n", "mode", "grouped", "ungrouped");
    for (const auto& [mode, counts] : modes_)
        std::fprintf(out, "  %-8s %12llu %12llu\n", mode.empty() ? "(none)" : mode.c_str(),
                     static_cast<unsigned long long>(counts.grouped),
                     static_cast<unsigned long long>(counts.ungrouped));
    if (notRequests_ > 0)
        std::fprintf(out, "  %llu lines were not a grouping request (not JSON, or no \"Group\"): answered {}\n",
                     static_cast<unsigned long long>(notRequests_));
    PrintTop(out, "most frequent HRGs", hrgs_);
    PrintTop(out, "most frequent errors", errors_);
}

}  // namespace quorvane::host
