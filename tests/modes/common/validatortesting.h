#pragma once
// Compact descriptions of the errors a validator adds, for comparing in one line.

#include <string>
#include <vector>

#include "model/messages.h"

namespace quorvane::testing {

// "field|value|index|code|section" per error, joined by "; ".
inline std::string Describe(const std::vector<GroupingError>& errors) {
    std::string text;
    for (const GroupingError& e : errors) {
        if (!text.empty()) text += "; ";
        text += e.field + "|" + e.value + "|" + e.index + "|" + std::to_string(static_cast<int>(e.messageCode)) + "|" +
                std::string(SectionName(e.section));
    }
    return text;
}

}  // namespace quorvane::testing
