// Arbitrary reference data: the first byte picks the file and whether the rest is plain text to
// encipher or cipher text as it stands; the other five files hold the sample data. Every load is
// followed by the modes' preparation.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "plugin/processor.h"
#include "refdata/datafilekey.h"
#include "refdata/encipher.h"
#include "support/sampledata.h"

namespace fs = std::filesystem;

namespace {
const char* const kFiles[] = {"ValidationLists.csv.enc",      "Lists.csv.enc",       "RuleDefs.csv.enc",
                              "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};
fs::path workDir;
std::string key;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    key = quorvane::DataFileKey();
    workDir = fs::temp_directory_path() / ("quorvane-fuzz-" + std::to_string(std::random_device()()));
    fs::create_directories(workDir);
    for (const char* name : kFiles) fs::copy_file(quorvane::testing::SampleDataDir() + name, workDir / name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* file = kFiles[(data[0] & 0x7F) % 6];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string original = [&] {
        std::ifstream in(workDir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    {
        std::ofstream out(workDir / file, std::ios::binary | std::ios::trunc);
        out << ((data[0] & 0x80) ? body : quorvane::EncipherDataFile(body, key));
    }
    // One processor for the whole run, so every load also replaces what the previous one left.
    static quorvane::Processor processor;
    try {
        processor.Prepare((workDir.string() + "/").c_str());
    } catch (const char*) {
        // The load error is a defined outcome.
    }
    std::ofstream(workDir / file, std::ios::binary | std::ios::trunc) << original;
    return 0;
}
