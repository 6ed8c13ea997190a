#include "support/sampledata.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <random>

#include "refdata/datafilekey.h"
#include "refdata/encipher.h"

namespace quorvane::testing {
namespace fs = std::filesystem;

namespace {
const fs::path kSampleDir = fs::path(QUORVANE_SOURCE_DIR) / "data" / "sample";

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

// Removes the folder when the test program ends.
struct TemporaryFolder {
    fs::path path;
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const std::string& SampleDataDir() {
    static const TemporaryFolder folder{fs::temp_directory_path() /
                                        ("quorvane-sample-" + std::to_string(std::random_device()()))};
    static const std::string dir = [] {
        const fs::path& out = folder.path;
        fs::create_directories(out);
        const std::string key = DataFileKey();
        for (const char* name : {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination", "Code"}) {
            std::ofstream file(out / (std::string(name) + ".csv.enc"), std::ios::binary);
            file << EncipherDataFile(ReadWhole(kSampleDir / (std::string(name) + ".csv")), key);
        }
        return out.string() + "/";
    }();
    return dir;
}

const std::vector<std::string>& SampleRequests() {
    static const std::vector<std::string> requests = [] {
        std::vector<std::string> lines;
        std::istringstream text(ReadWhole(kSampleDir / "requests.jsonl"));
        for (std::string line; std::getline(text, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }();
    return requests;
}

}  // namespace quorvane::testing
