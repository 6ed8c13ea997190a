#include "model/messages.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quorvane {
namespace {

// The texts hosts show; they are fixed byte for byte, their oddities included.
TEST(Messages, TableTextsAndSectionNames) {
    const struct {
        MessageCode code;
        int32_t number;
        std::string_view text;
    } cases[] = {
        {MessageCode::None, 0, ""},
        {MessageCode::CustomText, 1, "Backwards compatibility"},
        {MessageCode::Blank, 2, "is blank"},
        {MessageCode::Invalid, 3, "is invalid"},
        {MessageCode::UZ01, 4, "UZ01 - Invalid Primary Diagnosis"},
        {MessageCode::UZ02, 5, "UZ02 - Poorly Coded Primary Diagnosis"},
        {MessageCode::NotUnique, 6, "is not unique in the spell"},
        {MessageCode::TooManyEpisodes, 7, "Spell exceeds 87 episodes"},
        {MessageCode::RisesTooMuch, 8, "rises by more than expected in the spell"},
        {MessageCode::Falls, 9, "falls in episodes in the spell"},
        {MessageCode::Inconsistent, 10, "is inconsistent in spell"},
        {MessageCode::UZ05, 11, "UZ05 - Invalid procedure for Casemix grouping purposes"},
        {MessageCode::UZ06, 12, "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
        {MessageCode::UZ14, 13, "UZ14 - Renal (NRD) Error"},
        {MessageCode::UZ11, 14, "UZ11 - Neonatal Critical Care Error"},
        {MessageCode::UZ21, 15, "UZ21 - CCAC Inappropriate for NCC"},
        {MessageCode::UZ13, 16, "UZ13 - ACC grouping error"},
        {MessageCode::UZ03, 17, "UZ03 - Diagnosis Conflicts with Age"},
        {MessageCode::UZ04, 18, "UZ04 - Diagnosis Conflicts with Anatomical Site"},
        {MessageCode::UZ15, 19,
         "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body surface "
         "area(TBSA) code"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int32_t>(c.code), c.number) << c.text;
        EXPECT_EQ(MessageText(c.code), c.text) << c.number;
    }
    EXPECT_EQ(MessageText(static_cast<MessageCode>(20)), "");
    EXPECT_EQ(SectionName(ErrorSection::Episode), "episode");
    EXPECT_EQ(SectionName(ErrorSection::Spell), "spell");
}

TEST(Messages, IndexedErrorsCarryTheDecimalPosition) {
    const struct {
        int32_t position;
        const char* index;
    } cases[] = {{0, "0"}, {12, "12"}, {-7, "-7"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases) {
        const GroupingError error =
            MakeIndexedError("Diagnosis", "X", c.position, MessageCode::Invalid, ErrorSection::Spell);
        EXPECT_EQ(error.index, c.index);
        EXPECT_EQ(error.field, "Diagnosis");
        EXPECT_EQ(error.value, "X");
        EXPECT_EQ(error.messageCode, MessageCode::Invalid);
        EXPECT_EQ(error.section, ErrorSection::Spell);
    }
    EXPECT_EQ(MakeError("Age", "7", MessageCode::Blank, ErrorSection::Episode).index, "");
}

}  // namespace
}  // namespace quorvane
