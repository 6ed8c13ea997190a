#include "model/messages.h"

#include <iterator>

namespace quorvane {
namespace {

constexpr std::string_view kMessages[] = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
    "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body surface "
    "area(TBSA) code",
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

GroupingError MakeError(std::string_view field, std::string_view value, MessageCode messageCode, ErrorSection section) {
    return GroupingError{std::string(field), std::string(value), std::string(), messageCode, section};
}

GroupingError MakeIndexedError(std::string_view field, std::string_view value, int32_t position,
                               MessageCode messageCode, ErrorSection section) {
    return GroupingError{std::string(field), std::string(value), std::to_string(position), messageCode, section};
}

}  // namespace quorvane
