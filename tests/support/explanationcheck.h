#pragma once
// The promises of an explanation, checked against the plain reference files it was made from: the
// last step that sets a record's HRG sets the HRG the response holds, and every trigger table row and
// rule condition a step names is in those files as the step says.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvane::testing {

struct PlainFiles {
    std::string triggers;  // TriggerAndRulesToHrg.csv
    std::string ruleDefs;  // RuleDefs.csv
};

class ExplanationCheck {
public:
    explicit ExplanationCheck(const PlainFiles& plain);

    // What breaks the promises in one response of CS_Explain; empty when they all hold. `groupedRecords`
    // counts the records whose HRG a step set, so that a caller can tell that something was checked.
    std::vector<std::string> Faults(const std::string& explained, int* groupedRecords = nullptr) const;

    struct Condition {
        std::string item;
        std::string list;
    };

private:
    std::map<uint32_t, std::vector<std::string>> triggers_;  // by the line each row starts on
    std::map<std::string, std::vector<Condition>> rules_;
};

// The response of CS_Process that an explanation extends: the explanation without its "Trace".
std::string WithoutTrace(const std::string& explained);

}  // namespace quorvane::testing
