#include "refdata/datafilekey.h"

#include <fstream>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorvane {

std::string ModuleDirectory() {
    std::string path;
#ifdef _WIN32
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&ModuleDirectory), &module)) {
        char buffer[MAX_PATH];
        const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
        if (length > 0 && length < MAX_PATH) path.assign(buffer, length);
    }
    const size_t slash = path.find_last_of("\\/");
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) != 0 && info.dli_fname != nullptr)
        path = info.dli_fname;
    const size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::string> DataFileKeyFromIni(const std::string& path) {
    constexpr std::string_view kPrefix = "DataFileKey=";
    std::ifstream ini(path, std::ios::binary);
    std::string line;
    while (std::getline(ini, line)) {
        if (line.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.substr(kPrefix.size());
    }
    return std::nullopt;
}

std::string ConfiguredDataFileKey() { return QUORVANE_DATA_FILE_KEY; }

std::string DataFileKey() {
    const std::string directory = ModuleDirectory();
    if (!directory.empty()) {
        if (std::optional<std::string> key = DataFileKeyFromIni(directory + "quorvane.ini")) return *key;
    }
    return ConfiguredDataFileKey();
}

}  // namespace quorvane
