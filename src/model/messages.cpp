#include "model/messages.h"

#include <iterator>

namespace quorvane {
namespace {

// A code named after a classification error code ("UZ05") has a text that begins with it.
constexpr bool TextNamesItsCode(std::string_view code, std::string_view text) {
    if (code.substr(0, 2) != "UZ") return true;
    return text.size() > code.size() + 3 && text.substr(0, code.size()) == code && text.substr(code.size(), 3) == " - ";
}
#define QUORVANE_CHECK_MESSAGE(code, text) \
    static_assert(TextNamesItsCode(#code, text), "the text of " #code " begins with another code");
QUORVANE_MESSAGES(QUORVANE_CHECK_MESSAGE)
#undef QUORVANE_CHECK_MESSAGE

constexpr std::string_view kMessages[] = {
#define QUORVANE_MESSAGE_TEXT(code, text) text,
    QUORVANE_MESSAGES(QUORVANE_MESSAGE_TEXT)
#undef QUORVANE_MESSAGE_TEXT
};

constexpr std::string_view kCodeNames[] = {
#define QUORVANE_MESSAGE_NAME(code, text) #code,
    QUORVANE_MESSAGES(QUORVANE_MESSAGE_NAME)
#undef QUORVANE_MESSAGE_NAME
};

constexpr std::string_view kSections[] = {"episode", "spell"};

}  // namespace

std::string_view MessageText(MessageCode code) {
    const auto i = static_cast<size_t>(code);
    return i < std::size(kMessages) ? kMessages[i] : std::string_view();
}

std::string_view SectionName(ErrorSection section) {
    const auto i = static_cast<size_t>(section);
    return i < std::size(kSections) ? kSections[i] : std::string_view();
}

MessageCode ErrorCodeMessage(std::string_view errorCode, std::initializer_list<MessageCode> reported) {
    // Most rows have no error code.
    if (!IsErrorCode(errorCode)) return MessageCode::None;
    for (const MessageCode code : reported)
        if (SameText(kCodeNames[static_cast<size_t>(code)], errorCode)) return code;
    return MessageCode::None;
}

GroupingError MakeError(std::string_view field, std::string_view value, MessageCode messageCode, ErrorSection section) {
    return GroupingError{std::string(field), std::string(value), std::string(), messageCode, section};
}

GroupingError MakeIndexedError(std::string_view field, std::string_view value, int32_t position,
                               MessageCode messageCode, ErrorSection section) {
    return GroupingError{std::string(field), std::string(value), std::to_string(position), messageCode, section};
}

}  // namespace quorvane
