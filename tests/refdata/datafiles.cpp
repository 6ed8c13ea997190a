#include "refdata/datafiles.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

#include "refdata/encipher.h"

namespace quorvane::testing {

DataDirectory::DataDirectory() {
    static std::atomic<int> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("quorvane-refdata-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

DataDirectory::~DataDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string DataDirectory::Path() const { return (path_ / "").string(); }

std::string DataDirectory::FilePath(std::string_view name) const { return (path_ / name).string(); }

void DataDirectory::WriteEnciphered(std::string_view name, std::string_view plain, std::string_view key) const {
    WriteRaw(name, EncipherDataFile(plain, key));
}

void DataDirectory::WriteRaw(std::string_view name, std::string_view bytes) const {
    std::ofstream out(FilePath(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quorvane::testing
