#include "model/messages.h"

#include <gtest/gtest.h>

#include <initializer_list>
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

// Only the codes the caller reports, and only as the whole text of the code.
TEST(Messages, ErrorCodesTurnIntoTheReportedMessagesAlone) {
    const std::initializer_list<MessageCode> coding = {MessageCode::UZ05, MessageCode::UZ06};
    const struct {
        const char* errorCode;
        std::initializer_list<MessageCode> reported;
        MessageCode expected;
    } cases[] = {
        {"UZ05", coding, MessageCode::UZ05},
        {"UZ06", coding, MessageCode::UZ06},
        {"UZ01", coding, MessageCode::None},
        {"UZ13", {MessageCode::UZ13}, MessageCode::UZ13},
        {"UZ15", {MessageCode::UZ01, MessageCode::UZ15}, MessageCode::UZ15},
        {"UZ13Z", {MessageCode::UZ13}, MessageCode::None},
        {"UZ1", {MessageCode::UZ13}, MessageCode::None},
        {"uz13", {MessageCode::UZ13}, MessageCode::None},
        {"", {MessageCode::UZ13}, MessageCode::None},
        {"Blank", {MessageCode::UZ13}, MessageCode::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorCodeMessage(c.errorCode, c.reported), c.expected) << '"' << c.errorCode << '"';
}

TEST(Messages, ErrorHrgsAndErrorCodesAreToldByTheirFirstLetters) {
    EXPECT_TRUE(IsErrorHrg(kErrorHrg));
    EXPECT_TRUE(IsErrorHrg(kNoHrg));
    EXPECT_TRUE(IsErrorHrg("U"));
    EXPECT_FALSE(IsErrorHrg("AA01A"));
    EXPECT_FALSE(IsErrorHrg(""));
    EXPECT_FALSE(IsErrorHrg("uz01z"));
    EXPECT_TRUE(IsErrorCode("UZ13"));
    EXPECT_TRUE(IsErrorCode("UZ"));
    EXPECT_FALSE(IsErrorCode("U"));
    EXPECT_FALSE(IsErrorCode("XC01Z"));
    EXPECT_FALSE(IsErrorCode(""));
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
