#include "modes/ncc/weightband.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(WeightBand, BandsWeightsOfAtMostThreeDigitsEachSideOfThePoint) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2", "0001_2000"},
        {"2", "0001_2000"},
        {"2.000", "0001_2000"},
        {"0.001", "0001_2000"},
        {".5", "0001_2000"},
        {"1.", "0001_2000"},
        {"002", "0001_2000"},
        {"2.001", "2001_9999"},
        {"9.999", "2001_9999"},
        {"3", "2001_9999"},
        {"10", "10"},
        {"0", "0"},
        {"0.000", "0.000"},
        {"1.2345", "1.2345"},
        {"1234", "1234"},
        {"", ""},
        {".", "."},
        {"1.2.3", "1.2.3"},
        {"-1", "-1"},
        {"+1", "+1"},
        {" 1", " 1"},
        {"1 ", "1 "},
        {"1,5", "1,5"},
        {"abc", "abc"},
        {"999.999", "999.999"},
    };
    for (const auto& [weight, band] : cases) EXPECT_EQ(WeightBand(weight), band) << '"' << weight << '"';
}

TEST(WeightBand, SetsTheBandOnlyWhenAWeightIsPresentAndNoBandIs) {
    ItemRecord weighed;
    weighed.items["PerWt"] = "1.5";
    BandWeight(weighed);
    EXPECT_EQ(weighed.items.at("PerWtBand"), "0001_2000");

    ItemRecord banded;
    banded.items["PerWt"] = "1.5";
    banded.items["PerWtBand"] = "2001_9999";
    BandWeight(banded);
    EXPECT_EQ(banded.items.at("PerWtBand"), "2001_9999");

    ItemRecord unweighed;
    BandWeight(unweighed);
    EXPECT_FALSE(unweighed.HasItem("PerWtBand"));
}

}  // namespace
}  // namespace quorvane
