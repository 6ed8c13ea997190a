#pragma once
// The national-scale classification: the sample tables with generated rows appended, in the six
// plain layouts, and the code pools that the requests draw from.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "generator/random.h"

namespace quorvane::generator {

// Validation list name -> permitted values, in file order.
using ValueLists = std::map<std::string, std::vector<std::string>>;

struct Counts {
    int diagnoses = 70000;
    int procedures = 10000;  // of which kApproachCodes + kSiteCodes are approach and site codes
    int listRows = 200000;
    int ruleRows = 20000;
    int triggerRows = 150000;
    int combinationRows = 5000;
};

struct CodePools {
    std::vector<std::string> diagnoses;
    std::vector<std::string> procedures;  // main procedures, without approach and site codes
    std::vector<std::string> approachSite;
    std::vector<std::pair<std::string, std::string>> combinations;  // a code and the code that combines with it
};

// Plain table texts by file name ("Lists.csv" ...), each starting with the sample's own rows.
using Tables = std::map<std::string, std::string>;

CodePools WriteClassification(const Tables& sample, const ValueLists& sampleValid, const Counts& counts, Random& rng,
                              Tables& out);

ValueLists ReadValidationLists(const std::string& text);

}  // namespace quorvane::generator
