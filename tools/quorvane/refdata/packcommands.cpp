#include "quorvane/refdata/packcommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "quorvane/batch/outputfile.h"
#include "quorvane/core/datafolder.h"
#include "quorvane/core/datakey.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/plugin.h"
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

// Plain files saved on Windows start with a byte order mark, which is no part of the first field.
std::string WithoutByteOrderMark(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

void MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(folder), error);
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

std::string KeyOf(const CopyOptions& options) {
    return DataKey(options.keyFile, options.library.empty() ? DefaultPluginPath() : options.library);
}

// Writes the six texts under temporary names, then puts all of them in place.
void WriteAll(const std::string& to, const std::vector<std::string>& names, const std::vector<std::string>& texts) {
    MakeFolder(to);
    std::vector<std::unique_ptr<OutputFile>> files;
    for (size_t i = 0; i < names.size(); ++i) {
        if (interruption::Status() != 0)
            interruption::Stop(std::to_string(i) + " of " + std::to_string(names.size()) +
                               " files had been written; nothing in " + to + " was changed");
        files.push_back(std::make_unique<OutputFile>(to + names[i]));
        files.back()->Write(texts[i]);
        files.back()->Flush();
    }
    for (const auto& file : files) file->Commit();
}

}  // namespace

int RunPack(const CopyOptions& options) {
    interruption::Watch();
    const std::string from = FolderText(options.from);
    const std::string to = FolderText(options.to);
    RequireFiles(from, "");
    const std::string key = KeyOf(options);
    std::vector<std::string> names, texts;
    for (const char* name : kDataFiles) {
        names.push_back(std::string(name) + kEncipheredSuffix);
        texts.push_back(EncipherDataFile(WithoutByteOrderMark(ReadWhole(from + name)), key));
    }
    WriteAll(to, names, texts);
    return exit_status::kSuccess;
}

int RunUnpack(const CopyOptions& options) {
    interruption::Watch();
    const std::string from = FolderText(options.from);
    const std::string to = FolderText(options.to);
    RequireFiles(from, kEncipheredSuffix);
    const std::string key = KeyOf(options);
    std::vector<std::string> names, texts;
    for (const char* name : kDataFiles) {
        const std::string file = std::string(name) + kEncipheredSuffix;
        std::string plain = DecipherDataFile(ReadWhole(from + file), key);
        // The zero bytes that pad the last block are not part of the text.
        plain.erase(plain.find_last_not_of('\0') + 1);
        if (!LooksLikeText(plain))
            throw HostError(
                exit_status::kData,
                from + file + " does not decipher to text with this key: it is enciphered with another key");
        names.push_back(name);
        texts.push_back(std::move(plain));
    }
    WriteAll(to, names, texts);
    return exit_status::kSuccess;
}

}  // namespace quorvane::host
