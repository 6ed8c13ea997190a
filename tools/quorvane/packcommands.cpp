#include "quorvane/packcommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "quorvane/datafolder.h"
#include "quorvane/hosterror.h"
#include "refdata/datafilekey.h"
#include "refdata/encipher.h"

namespace quorvane::host {
namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError(exit_status::kUsage, "cannot read " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw HostError(exit_status::kFailure, "reading " + path + " failed");
    return text;
}

void WriteWhole(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) throw HostError(exit_status::kFailure, "cannot write " + path);
}

void MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw HostError(exit_status::kUsage, "cannot create " + folder + ": " + error.message());
}

// Every source file must be there before anything is written, so a half-done folder never results.
void RequireFiles(const std::string& folder, const char* suffix) {
    if (!IsDirectory(folder)) throw HostError(exit_status::kUsage, "the folder " + folder + " does not exist");
    std::string missing;
    for (const char* name : kDataFiles) {
        const std::string file = std::string(name) + suffix;
        if (!IsRegularFile(folder + file)) missing += (missing.empty() ? "" : ", ") + file;
    }
    if (!missing.empty()) throw HostError(exit_status::kUsage, "the folder " + folder + " lacks " + missing);
}

// Deciphered with the right key, the data files hold text: a stray control byte means another key.
bool LooksLikeText(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

}  // namespace

std::string ResolveKey(const std::string& keyFile) {
    if (keyFile.empty()) return DataFileKey();
    std::string text = ReadWhole(keyFile);
    std::string key = text.substr(0, text.find('\n'));
    if (!key.empty() && key.back() == '\r') key.pop_back();
    constexpr std::string_view kPrefix = "DataFileKey=";
    if (key.compare(0, kPrefix.size(), kPrefix) == 0) key.erase(0, kPrefix.size());
    if (key.empty()) throw HostError(exit_status::kUsage, "the key file " + keyFile + " holds no key");
    return key;
}

int RunPack(const std::string& plainFolder, const std::string& outFolder, const std::string& keyFile) {
    const std::string from = FolderText(plainFolder);
    const std::string to = FolderText(outFolder);
    RequireFiles(from, "");
    const std::string key = ResolveKey(keyFile);
    MakeFolder(to);
    for (const char* name : kDataFiles)
        WriteWhole(to + name + kEncipheredSuffix, EncipherDataFile(ReadWhole(from + name), key));
    return exit_status::kSuccess;
}

int RunUnpack(const std::string& folder, const std::string& outPlainFolder, const std::string& keyFile) {
    const std::string from = FolderText(folder);
    const std::string to = FolderText(outPlainFolder);
    RequireFiles(from, kEncipheredSuffix);
    const std::string key = ResolveKey(keyFile);
    std::vector<std::string> plains;
    for (const char* name : kDataFiles) {
        const std::string file = std::string(name) + kEncipheredSuffix;
        std::string plain = DecipherDataFile(ReadWhole(from + file), key);
        // The zero bytes that pad the last block are not part of the text.
        plain.erase(plain.find_last_not_of('\0') + 1);
        if (!LooksLikeText(plain))
            throw HostError(exit_status::kData, from + file + " does not decipher to text with this key: it is enciphered with another key");
        plains.push_back(std::move(plain));
    }
    MakeFolder(to);
    for (size_t i = 0; i < kDataFiles.size(); ++i) WriteWhole(to + kDataFiles[i], plains[i]);
    return exit_status::kSuccess;
}

}  // namespace quorvane::host
