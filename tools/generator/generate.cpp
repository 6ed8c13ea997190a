// Generates a national-scale synthetic classification in the six layouts, on top of the bundled
// sample classification (so that every mode still finds what it needs), plain and enciphered with
// the configured key, and a large file of requests in a realistic mix. Deterministic from the seed.
//
//   quorvane-generate SAMPLE_PLAIN_DIR OUT_DIR REQUESTS_OUT [--requests N] [--seed S]
//                     [--list-rows N] [--rule-rows N] [--trigger-rows N]
//
// A row count is what a table comes to, give or take (see Counts in classification.h): the parts of a
// table that every mode needs are written whatever the count.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "generator/classification.h"
#include "generator/random.h"
#include "generator/requests.h"
#include "refdata/datafilekey.h"
#include "refdata/encipher.h"

namespace fs = std::filesystem;
using namespace quorvane::generator;

namespace {

const char* const kTables[] = {"ValidationLists.csv",      "Lists.csv",       "RuleDefs.csv",
                               "TriggerAndRulesToHrg.csv", "Combination.csv", "Code.csv"};

bool ReadWhole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    return true;
}

bool WriteWhole(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

int Usage() {
    std::cerr << "usage: quorvane-generate SAMPLE_PLAIN_DIR OUT_DIR REQUESTS_OUT [--requests N] [--seed S]\n"
                 "                         [--list-rows N] [--rule-rows N] [--trigger-rows N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 4) % 2 != 0) return Usage();
    long requests = 1000000;
    uint64_t seed = 20261224;
    Counts counts;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        char* end = nullptr;
        long rows = 0;
        if (flag == "--requests")
            requests = std::strtol(argv[i + 1], &end, 10);
        else if (flag == "--seed")
            seed = std::strtoull(argv[i + 1], &end, 10);
        else if (flag == "--list-rows" || flag == "--rule-rows" || flag == "--trigger-rows")
            rows = std::strtol(argv[i + 1], &end, 10);
        else
            return Usage();
        if (end == argv[i + 1] || *end != '\0' || requests < 0 || rows < 0 || rows > INT32_MAX) return Usage();
        if (flag == "--list-rows") counts.listRows = static_cast<int>(rows);
        if (flag == "--rule-rows") counts.ruleRows = static_cast<int>(rows);
        if (flag == "--trigger-rows") counts.triggerRows = static_cast<int>(rows);
    }

    Tables sample;
    for (const char* name : kTables)
        if (!ReadWhole(fs::path(argv[1]) / name, sample[name])) {
            std::cerr << "cannot read " << (fs::path(argv[1]) / name) << "\n";
            return 1;
        }
    const ValueLists valid = ReadValidationLists(sample.at("ValidationLists.csv"));

    Random rng(seed);
    Tables tables;
    const CodePools pools = WriteClassification(sample, valid, counts, rng, tables);

    const fs::path outDir = argv[2];
    fs::create_directories(outDir);
    const std::string key = quorvane::DataFileKey();
    for (const auto& [name, text] : tables)
        if (!WriteWhole(outDir / name, text) ||
            !WriteWhole(outDir / (name + ".enc"), quorvane::EncipherDataFile(text, key))) {
            std::cerr << "cannot write " << (outDir / name) << "\n";
            return 1;
        }

    std::ofstream out(argv[3], std::ios::binary);
    WriteRequests(out, requests, valid, pools, rng);
    if (!out) {
        std::cerr << "cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
