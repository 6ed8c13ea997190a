#include "quorvane/batch/countedlines.h"

#include <algorithm>

namespace quorvane::host {
namespace {

constexpr size_t kShown = 10;

}  // namespace

void CountedLines::Add(LinePlace place) {
    ++count;
    if (first.size() == kShown && !(place < first.back())) return;
    first.insert(std::upper_bound(first.begin(), first.end(), place), place);
    if (first.size() > kShown) first.pop_back();
}

void CountedLines::Merge(const CountedLines& other) {
    const uint64_t total = count + other.count;
    for (const LinePlace& place : other.first) Add(place);
    count = total;
}

std::string CountedLines::Places(const std::vector<std::string>& inputs) const {
    std::string text;
    for (const LinePlace& place : first)
        text += (text.empty() ? "" : ", ") + inputs[place.input] + ":" + std::to_string(place.line);
    return text;
}

}  // namespace quorvane::host
