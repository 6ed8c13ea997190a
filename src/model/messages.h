#pragma once
// The error record and the fixed message table shared by every mode.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

enum class MessageCode : int32_t {
    None = 0,
    CustomText = 1,
    Blank = 2,
    Invalid = 3,
    UZ01 = 4,
    UZ02 = 5,
    NotUnique = 6,
    TooManyEpisodes = 7,
    RisesTooMuch = 8,
    Falls = 9,
    Inconsistent = 10,
    UZ05 = 11,
    UZ06 = 12,
    UZ14 = 13,
    UZ11 = 14,
    UZ21 = 15,
    UZ13 = 16,
    UZ03 = 17,
    UZ04 = 18,
    UZ15 = 19,
};

enum class ErrorSection : int32_t { Episode = 0, Spell = 1 };

struct GroupingError {
    std::string field;
    std::string value;
    std::string index;
    MessageCode messageCode = MessageCode::None;
    ErrorSection section = ErrorSection::Episode;
};

// Table text of a message code; empty for codes outside the table.
std::string_view MessageText(MessageCode code);
// "episode" or "spell".
std::string_view SectionName(ErrorSection section);

GroupingError MakeError(std::string_view field, std::string_view value, MessageCode messageCode, ErrorSection section);
GroupingError MakeIndexedError(std::string_view field, std::string_view value, int32_t position,
                               MessageCode messageCode, ErrorSection section);

}  // namespace quorvane
