#include "modes/common/stagesupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace quorvane {
namespace {

// The one rank search behind every dominant code: floors, ties, codes outside the list and the
// positions a caller leaves out.
TEST(HighestRanked, FindsTheEarliestCodeOfTheHighestRankAboveTheFloor) {
    CodeList ranks;
    for (const auto& [code, rank] : {std::pair{"A", 5}, {"B", 9}, {"C", 9}, {"Z", 0}, {"M", -1}})
        ranks.codes[code] = rank;
    const auto all = [](std::size_t) { return true; };
    const auto notFirst = [](std::size_t i) { return i != 0; };
    const auto none = [](std::size_t) { return false; };
    const struct {
        const char* name;
        TextList codes;
        int32_t floor;
        std::function<bool(std::size_t)> counts;
        std::size_t position;
        int32_t rank;
    } cases[] = {
        {"the highest wins", {"A", "B"}, -1, all, 1, 9},
        {"a tie keeps the earlier code", {"A", "C", "B"}, -1, all, 1, 9},
        {"codes outside the list are passed over", {"X", "A", ""}, -1, all, 1, 5},
        {"no code ranks: none", {"X", "Y"}, -1, all, 2, -1},
        {"no codes: none", {}, -1, all, 0, -1},
        {"a rank at the floor does not count", {"Z"}, 0, all, 1, 0},
        {"a rank above the floor does", {"Z"}, -1, all, 0, 0},
        {"a member without a value is at -1", {"M"}, -1, all, 1, -1},
        {"a position left out does not count", {"B", "A"}, -1, notFirst, 1, 5},
        {"every position left out: none", {"B"}, -1, none, 1, -1},
    };
    for (const auto& c : cases) {
        const RankedCode best = HighestRanked(c.codes, ranks, c.floor, c.counts);
        EXPECT_EQ(best.position, c.position) << c.name;
        EXPECT_EQ(best.rank, c.rank) << c.name;
    }
    EXPECT_EQ(HighestRanked(TextList{"Z", "A"}, ranks).position, 1u);
}

}  // namespace
}  // namespace quorvane
