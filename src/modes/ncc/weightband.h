#pragma once
// The weight band of a neonatal critical care day.

#include <string_view>

#include "model/records.h"

namespace quorvane {

// "0001_2000" up to 2 kg, "2001_9999" below 10 kg; the text itself for anything else, including
// a text that is not at most three digits with at most three decimals.
std::string_view WeightBand(std::string_view weight);

// Sets "PerWtBand" from "PerWt" when the weight is present and no band is.
void BandWeight(ItemRecord& episode);

}  // namespace quorvane
