#include "modes/ncc/weightband.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/numbers.h"
#include "modes/common/explanation.h"

namespace quorvane {
namespace {

constexpr size_t kMostDigits = 3;
constexpr int32_t kPowersOfTen[kMostDigits + 1] = {1, 10, 100, 1000};

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view WeightBand(std::string_view weight) {
    const size_t point = weight.find('.');
    const std::string_view whole = weight.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : weight.substr(point + 1);
    if (whole.size() > kMostDigits || fraction.size() > kMostDigits || !AllDigits(whole) || !AllDigits(fraction) ||
        (whole.empty() && fraction.empty()))
        return weight;
    // In thousandths of a kilogram, so the band limits compare exactly.
    const int32_t grams = PrefixInt(whole) * kPowersOfTen[kMostDigits] +
                          PrefixInt(fraction) * kPowersOfTen[kMostDigits - fraction.size()];
    if (grams > 0 && grams <= 2000) return "0001_2000";
    if (grams > 2000 && grams < 10000) return "2001_9999";
    return weight;
}

void BandWeight(ItemRecord& episode) {
    // An existing band is kept.
    const std::string* weight = episode.FindItem(item::PerWt);
    if (weight == nullptr) return;
    if (const auto [band, added] = episode.items.try_emplace(item::PerWtBand, WeightBand(*weight)); added)
        Explain(episode, Stage::WeightBand, item::PerWtBand, *band);
}

}  // namespace quorvane
