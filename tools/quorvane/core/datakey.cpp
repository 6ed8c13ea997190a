#include "quorvane/core/datakey.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "quorvane/core/hosterror.h"
#include "refdata/datafilekey.h"

namespace quorvane::host {

std::optional<std::string> KeyFromFile(const std::string& keyFile) {
    if (keyFile.empty()) return std::nullopt;
    std::ifstream in(keyFile, std::ios::binary);
    if (!in) throw HostError(exit_status::kUsage, "cannot read the key file " + keyFile);
    std::string key;
    std::getline(in, key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
    for (const std::string_view prefix : {std::string_view("\xEF\xBB\xBF"), std::string_view("DataFileKey=")})
        if (key.compare(0, prefix.size(), prefix) == 0) key.erase(0, prefix.size());
    if (key.empty()) throw HostError(exit_status::kUsage, "the key file " + keyFile + " holds no key");
    return key;
}

std::string DataKey(const std::string& keyFile, const std::string& libraryPath) {
    if (std::optional<std::string> key = KeyFromFile(keyFile)) return *key;
    const size_t slash = libraryPath.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : libraryPath.substr(0, slash + 1);
    if (std::optional<std::string> key = DataFileKeyFromIni(folder + "quorvane.ini")) return *key;
    return ConfiguredDataFileKey();
}

}  // namespace quorvane::host
