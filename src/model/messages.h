#pragma once
// The error record, the fixed message table shared by every mode, and the HRG of a record that cannot
// be grouped.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/shortbytes.h"

namespace quorvane {

// The HRG of a record that cannot be grouped.
inline constexpr std::string_view kErrorHrg = "UZ01Z";
// The output of a table row that gives a record no HRG.
inline constexpr std::string_view kNoHrg = "UZ99";

// Outputs of the reference tables that begin with "U" are error HRGs.
inline bool IsErrorHrg(std::string_view output) { return !output.empty() && output.front() == 'U'; }
// A table row's error code, such as "UZ13".
inline bool IsErrorCode(std::string_view code) { return StartsWith(code, "UZ"); }

// Each code with its text, in the order of their numbers. The text of a code named after a
// classification error code begins with that code (checked at compile time in messages.cpp).
// clang-format off
#define QUORVANE_MESSAGES(X)                                                                                  \
    X(None, "")                                                                                              \
    X(CustomText, "Backwards compatibility")                                                                 \
    X(Blank, "is blank")                                                                                     \
    X(Invalid, "is invalid")                                                                                 \
    X(UZ01, "UZ01 - Invalid Primary Diagnosis")                                                              \
    X(UZ02, "UZ02 - Poorly Coded Primary Diagnosis")                                                         \
    X(NotUnique, "is not unique in the spell")                                                               \
    X(TooManyEpisodes, "Spell exceeds 87 episodes")                                                          \
    X(RisesTooMuch, "rises by more than expected in the spell")                                              \
    X(Falls, "falls in episodes in the spell")                                                               \
    X(Inconsistent, "is inconsistent in spell")                                                              \
    X(UZ05, "UZ05 - Invalid procedure for Casemix grouping purposes")                                        \
    X(UZ06, "UZ06 - Poorly coded procedure for Casemix grouping purposes")                                   \
    X(UZ14, "UZ14 - Renal (NRD) Error")                                                                      \
    X(UZ11, "UZ11 - Neonatal Critical Care Error")                                                           \
    X(UZ21, "UZ21 - CCAC Inappropriate for NCC")                                                             \
    X(UZ13, "UZ13 - ACC grouping error")                                                                     \
    X(UZ03, "UZ03 - Diagnosis Conflicts with Age")                                                           \
    X(UZ04, "UZ04 - Diagnosis Conflicts with Anatomical Site")                                               \
    X(UZ15, "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total "    \
            "body surface area(TBSA) code")
// clang-format on

enum class MessageCode : int32_t {
#define QUORVANE_MESSAGE_CODE(code, text) code,
    QUORVANE_MESSAGES(QUORVANE_MESSAGE_CODE)
#undef QUORVANE_MESSAGE_CODE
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

// The message of a table row's error code (such as "UZ05") when it is one of `reported`, the codes
// the caller reports; None for any other code and for a text that is no error code.
MessageCode ErrorCodeMessage(std::string_view errorCode, std::initializer_list<MessageCode> reported);

GroupingError MakeError(std::string_view field, std::string_view value, MessageCode messageCode, ErrorSection section);
GroupingError MakeIndexedError(std::string_view field, std::string_view value, int32_t position,
                               MessageCode messageCode, ErrorSection section);

}  // namespace quorvane
