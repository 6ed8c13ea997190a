#pragma once
// Enciphered data files written at test time into a fresh directory of their own.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// The key of the cipher cross-check files (tests/data/cipher/), used for every file the tests encipher.
inline constexpr std::string_view kTestKey = "K_9051marigold";

class DataDirectory {
public:
    DataDirectory();
    ~DataDirectory();
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

    // The directory text with its trailing separator, as the loaders join it with file names.
    std::string Path() const;
    std::string FilePath(std::string_view name) const;
    // Writes `plain` enciphered with `key` (zero-padded), or `bytes` as they are.
    void WriteEnciphered(std::string_view name, std::string_view plain, std::string_view key = kTestKey) const;
    void WriteRaw(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);

using Records = std::vector<std::vector<std::string>>;

}  // namespace quorvane::testing
