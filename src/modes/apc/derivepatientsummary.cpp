#include "modes/apc/derivepatientsummary.h"

#include <string_view>

#include "base/numbers.h"
#include "base/textliterals.h"

namespace quorvane {

namespace {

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
        // An age without digits, or beyond 32 bits, has no band.
        const ParsedInt years = ParseInt(*age);
        record.SetItem(item::AgeType, !years.inRange ? "" : years.value >= 19 ? "Adult" : "Child");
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
