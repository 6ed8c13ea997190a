#include "quorvane/core/datafolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "quorvane/core/hosterror.h"
#include "quorvane/core/platform.h"

namespace quorvane::host {

std::string FolderText(std::string folder) {
    if (folder.empty()) folder = ".";
    if (folder.back() != '/' && folder.back() != PathSeparator()) folder += PathSeparator();
    return folder;
}

std::string SampleDataFolder() {
    const char sep = PathSeparator();
    const std::string sample = std::string("data") + sep + "sample" + sep;
    // Beside the executable in a release; one folder up in the build tree.
    const std::string beside = ExecutableDirectory() + sample;
    return IsDirectory(beside) ? beside : ExecutableDirectory() + ".." + sep + sample;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> MissingDataFiles(const std::string& folder) {
    std::vector<std::string> missing;
    for (const char* name : kDataFiles) {
        const std::string file = std::string(name) + kEncipheredSuffix;
        if (!IsRegularFile(folder + file)) missing.push_back(file);
    }
    return missing;
}

std::string UnpackedHint(const std::string& folder) {
    std::string plain;
    for (const char* name : kDataFiles)
        if (IsRegularFile(folder + name) && !IsRegularFile(folder + name + kEncipheredSuffix))
            plain += (plain.empty() ? "" : ", ") + std::string(name);
    if (plain.empty()) return {};
    std::string packed = folder.substr(0, folder.size() - 1);
    packed = (packed.empty() ? "packed" : packed + "-packed");
    return "; it holds plain files that have not been packed (" + plain + "): run `quorvane pack " + folder + " " +
           packed + "` and use " + packed + " as the data folder";
}

bool SameDataFiles(const std::string& first, const std::string& second) {
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    constexpr size_t kPiece = 64 * 1024;
    const auto one = std::make_unique<char[]>(kPiece), other = std::make_unique<char[]>(kPiece);
    for (const char* name : kDataFiles) {
        const std::string file = std::string(name) + kEncipheredSuffix;
        const File a(std::fopen((first + file).c_str(), "rb"), std::fclose);
        const File b(std::fopen((second + file).c_str(), "rb"), std::fclose);
        if (!a || !b) return false;
        for (;;) {
            const size_t got = std::fread(one.get(), 1, kPiece, a.get());
            if (std::fread(other.get(), 1, kPiece, b.get()) != got || std::memcmp(one.get(), other.get(), got) != 0)
                return false;
            if (got < kPiece) {
                if (std::ferror(a.get()) || std::ferror(b.get())) return false;
                break;
            }
        }
    }
    return true;
}

std::string ResolveDataFolder(const std::string& given) {
    const std::string folder = given.empty() ? SampleDataFolder() : FolderText(given);
    if (!IsDirectory(folder)) {
        const std::string what = given.empty() ? "the bundled sample data folder " : "the data folder ";
        throw HostError(exit_status::kData, what + folder + " does not exist");
    }
    return folder;
}

}  // namespace quorvane::host
