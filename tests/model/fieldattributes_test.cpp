#include "model/fieldattributes.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

// "name=value;..." or "none".
std::string Describe(std::string_view mode, std::string_view name) {
    const FieldAttributeList* list = FindFieldAttributes(mode, name);
    if (list == nullptr) return "none";
    std::string text;
    for (const FieldAttribute& attribute : *list)
        text.append(attribute.name).append("=").append(attribute.value).append(";");
    return text;
}

TEST(FieldAttributes, ModeListReplacesTheGeneralListWhole) {
    const std::string generalDiagnosis = "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;";
    const std::string generalAge = "required=true;persistOnCopy=true;default=25;";
    const struct {
        const char* mode;
        const char* name;
        std::string expected;
    } cases[] = {
        {"APC", "Diagnosis", "required=true;requiredLimit=1;uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
        {"PCC", "Diagnosis", "uppercase=true;"},
        {"NAC", "Diagnosis", generalDiagnosis},
        {"apc", "Diagnosis", generalDiagnosis},
        {"NRD", "Age", "required=true;"},
        {"EM", "Age", "required=true;"},
        {"ACC", "Age", generalAge},
        {"APC", "Age", generalAge},
        {"APC", "PROCODET", "required=true;default=XXX;persistOnCopy=true;"},
        {"NCC", "PROCODET", "default=XXX;persistOnCopy=true;"},
        {"NCC", "CCDate", "required=true;default=20220401;incrementOnCopy=1;date=true;"},
        {"ACC", "CCL3D", "default=1;"},
        {"NRD", "HIV", "default=UNK;"},
        {"APC", "HRG", "none"},
        {"APC", "diagnosis", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.mode, c.name), c.expected) << c.mode << " " << c.name;
}

}  // namespace
}  // namespace quorvane
