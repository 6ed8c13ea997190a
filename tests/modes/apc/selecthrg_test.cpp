#include "modes/apc/selecthrg.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(SelectHrg, TakesTheFirstCandidateInRouteOrder) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> candidates;
        const char* hrg;
        const char* flag;
    };
    const Case cases[] = {
        {{{"ProcHRG", "FA01A"}, {"DiagHRG", "AA01A"}}, "FA01A", "P"},
        {{{"DiagHRG", "AA01A"}}, "AA01A", "D"},
        {{{"TraumaHRG", "VA01A"}, {"BurnHRG", "JB01A"}, {"ProcHRG", "FA01A"}}, "VA01A", "M"},
        {{{"TraumaHRG", ""}, {"BurnHRG", "JB01A"}, {"ExceptHRG", "AA22A"}}, "JB01A", "B"},
        {{{"ProcHRG", "FA01A"}, {"BurnHRG", "JB01A"}}, "JB01A", "B"},
        {{{"ExceptHRG", "AA22A"}, {"ProcHRG", "FA01A"}}, "FA01A", "P"},
        {{{"ExceptHRG", "AA22A"}, {"DiagHRG", "AA01A"}}, "AA22A", "G"},
        {{{"ProcHRG", "UZ01Z"}, {"DiagHRG", "AA01A"}}, "UZ01Z", "U"},
        {{{"DiagHRG", "UZ01Z"}, {"TraumaHRG", "VA01A"}}, "UZ01Z", "U"},
        {{{"ExceptHRG", "U"}, {"ProcHRG", "FA01A"}}, "UZ01Z", "U"},
        {{{"ProcHRG", "uz01z"}}, "uz01z", "P"},
        {{{"TraumaHRG", ""}, {"DiagHRG", ""}}, "UZ01Z", "U"},
        {{}, "UZ01Z", "U"},
    };
    for (const Case& c : cases) {
        ItemRecord record;
        for (const auto& [item, value] : c.candidates) record.Item(item) = value;
        SelectHrg(record);
        EXPECT_EQ(record.Item("HRG"), c.hrg) << c.hrg << " from " << c.candidates.size();
        EXPECT_EQ(record.Item("GroupingMethodFlag"), c.flag) << c.hrg;
        EXPECT_EQ(record.items.size(), c.candidates.size() + 2) << "candidates are read without insertion";
    }
}

TEST(SelectHrg, ARecordWithErrorsTakesNoCandidate) {
    ItemRecord record;
    record.Item("ProcHRG") = "FA01A";
    record.AddError(GroupingError{});
    SelectHrg(record);
    EXPECT_EQ(record.Item("HRG"), "UZ01Z");
    EXPECT_EQ(record.Item("GroupingMethodFlag"), "U");
}

TEST(SelectHrg, AnEarlierHRGStandsWhenNothingIsChosen) {
    const std::pair<const char*, bool> cases[] = {{"UZ01Z", false}, {"", true}};
    for (const auto& [procHrg, withError] : cases) {
        ItemRecord record;
        record.Item("HRG") = "XX01A";
        record.Item("GroupingMethodFlag") = "P";
        record.Item("ProcHRG") = procHrg;
        if (withError) record.AddError(GroupingError{});
        SelectHrg(record);
        EXPECT_EQ(record.Item("HRG"), "XX01A");
        EXPECT_EQ(record.Item("GroupingMethodFlag"), "P");
    }

    ItemRecord blank;
    blank.Item("HRG") = "";
    blank.Item("GroupingMethodFlag") = "D";
    blank.AddError(GroupingError{});
    SelectHrg(blank);
    EXPECT_EQ(blank.Item("HRG"), "UZ01Z");
    EXPECT_EQ(blank.Item("GroupingMethodFlag"), "U");
}

}  // namespace
}  // namespace quorvane
