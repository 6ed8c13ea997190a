#include "modes/apc/derivepatientsummary.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

// Compared as views, inline, rather than through the library's out-of-line compare with a C string.
using namespace std::string_view_literals;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading blanks and a sign, at least one digit, the rest ignored; none on no digits or overflow.
std::optional<int32_t> LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (i == firstDigit) return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Admission type of an elective admission ("1..." methods), by patient classification.
const char* ElectiveType(std::string_view classification) {
    if (classification == "1"sv) return "ELE";
    if (classification == "2"sv) return "DAY";
    if (classification == "3"sv || classification == "4"sv) return "REG";
    return nullptr;
}

}  // namespace

void DerivePatientSummary(ItemRecord& record) {
    if (const std::string* age = record.FindItem(item::PSSAge); age != nullptr && !age->empty()) {
        const std::optional<int32_t> years = LeadingInt(*age);
        record.SetItem(item::AgeType, !years ? "" : *years >= 19 ? "Adult" : "Child");
    }
    const std::string* classification = record.FindItem(item::PSSCLASSPAT);
    if (classification == nullptr || classification->empty()) return;
    const std::string* method = record.FindItem(item::ADMIMETH);
    if (method == nullptr || method->empty()) return;

    if (method->front() != '1')
        record.SetItem(item::AdmiType, "NON");
    else if (const char* type = ElectiveType(*classification))
        record.SetItem(item::AdmiType, type);
    record.SetItem(item::AdmiTypeNE, *classification == "1"sv && method->front() == '2' ? "EMR" : "");
}

}  // namespace quorvane
