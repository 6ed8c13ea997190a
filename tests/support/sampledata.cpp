#include "support/sampledata.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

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

SampleEdit Replacing(std::string table, std::string from, std::string to) {
    return [table = std::move(table), from = std::move(from), to = std::move(to)](std::string_view name,
                                                                                  std::string& plain) {
        if (name != table) return;
        size_t at = plain.find(from);
        if (at == std::string::npos) throw std::runtime_error("the sample " + table + " holds no " + from);
        for (; at != std::string::npos; at = plain.find(from, at + to.size())) plain.replace(at, from.size(), to);
    };
}

void WriteSampleData(const std::string& dir, std::string_view key, const SampleEdit& edit) {
    for (const char* name : {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination", "Code"}) {
        std::string plain = SampleTable(name);
        if (edit) edit(name, plain);
        std::ofstream file(dir + name + ".csv.enc", std::ios::binary);
        file << EncipherDataFile(plain, key);
        if (!file.flush()) throw std::runtime_error("cannot write " + dir + name + ".csv.enc");
    }
}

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
        fs::create_directories(folder.path);
        const std::string text = folder.path.string() + "/";
        WriteSampleData(text, DataFileKey());
        return text;
    }();
    return dir;
}

std::string SampleTable(std::string_view table) { return ReadWhole(kSampleDir / (std::string(table) + ".csv")); }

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
