#include "modes/common/fieldlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

void ExpectKindsMatchCatalogue(const FieldList& list, const std::vector<std::string>& names) {
    ASSERT_EQ(list.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(list[i], names[i]);
        EXPECT_EQ(list.KindAt(i), KindOf(names[i])) << names[i];
    }
}

// The kinds stay paired with their names however the list is filled, refilled or emptied.
TEST(FieldList, KindsFollowTheNamesThroughEveryChange) {
    FieldList list{"HRG", "Diagnosis", "NotAnItem"};
    ExpectKindsMatchCatalogue(list, {"HRG", "Diagnosis", "NotAnItem"});
    EXPECT_EQ(list.KindAt(0), ItemKind::Single);
    EXPECT_EQ(list.KindAt(1), ItemKind::Array);
    EXPECT_EQ(list.KindAt(2), ItemKind::Unknown);

    list = {"UnbundledHRG", "Age"};
    ExpectKindsMatchCatalogue(list, {"UnbundledHRG", "Age"});

    const char* const names[] = {"SSC", "SpellSSC", "EpiDur"};
    list.assign(std::begin(names), std::end(names));
    list.push_back("Procedure");
    ExpectKindsMatchCatalogue(list, {"SSC", "SpellSSC", "EpiDur", "Procedure"});

    const FieldList copy = list;
    ExpectKindsMatchCatalogue(copy, {"SSC", "SpellSSC", "EpiDur", "Procedure"});
    EXPECT_EQ(copy, list);

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_NE(copy, list);
}

}  // namespace
}  // namespace quorvane
