#include "quorvane/batch/outputfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"

namespace quorvane::host {
namespace {

bool IsStandardStream(const std::string& path) { return path.empty() || path == "-"; }

// A link is followed, so that the link stays and its file is replaced; a name of a device or a pipe
// (/dev/null, a FIFO) gets no temporary, which could not be renamed over it.
std::optional<std::string> RenameTarget(const std::string& path) {
    std::error_code error;
    // Texts are UTF-8 on every platform the host runs on; a plain path would take Windows' locale.
    const std::filesystem::path given = std::filesystem::u8path(path);
    const std::filesystem::file_status status = std::filesystem::status(given, error);
    if (!std::filesystem::exists(status)) return path;
    if (!std::filesystem::is_regular_file(status)) return std::nullopt;
    const std::filesystem::path resolved = std::filesystem::canonical(given, error);
    return error ? path : resolved.u8string();
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : name_(IsStandardStream(path) ? "standard output" : path) {
    if (IsStandardStream(path)) {
        file_ = stdout;
    } else if (const std::optional<std::string> target = RenameTarget(path)) {
        target_ = *target;
        std::string error;
        // Registered before it exists, so no interruption can leave it behind.
        file_ = CreateFileBeside(target_, temporary_, error);
        if (file_ == nullptr) throw HostError(exit_status::kUsage, "cannot write " + path + ": " + error);
        interruption::AddTemporary(temporary_);
    } else {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr)
            throw HostError(exit_status::kUsage, "cannot write " + path + ": " + std::strerror(errno));
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    if (!temporary_.empty()) {
        RemoveFile(temporary_.c_str());
        interruption::DropTemporary(temporary_);
    }
}

void OutputFile::Fail(const std::string& what) {
    throw HostError(exit_status::kFailure, what + " " + name_ + " failed: " + std::strerror(errno));
}

void OutputFile::Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail("writing");
}

void OutputFile::Flush() {
    if (std::fflush(file_) != 0) Fail("writing");
}

void OutputFile::Commit() {
    Flush();
    if (file_ == stdout) return;
    if (!temporary_.empty() && !SyncToDisk(file_)) Fail("writing");
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) Fail("writing");
    if (temporary_.empty()) return;
    std::string error;
    if (!MoveIntoPlace(temporary_, target_, error))
        throw HostError(exit_status::kFailure, "cannot put " + name_ + " in place: " + error);
    interruption::DropTemporary(temporary_);
    temporary_.clear();
}

std::string InterruptedAccount(const OutputFile& output, uint64_t count, const char* what) {
    std::string account = std::to_string(count) + " " + what + " had been written";
    return output.InPlace() ? account + " to " + output.Name() : account + "; " + output.Name() + " was not produced";
}

void RequireDistinctFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    struct Named {
        std::string name;
        FileIdentity identity;
    };
    std::vector<Named> seen;
    for (const std::string& input : inputs) {
        const std::optional<FileIdentity> identity =
            input == "-" ? RegularFileIdentity(stdin) : RegularFileIdentity(input);
        if (identity) seen.push_back({input == "-" ? "standard input" : input, *identity});
    }
    std::vector<std::string> outputPaths;
    for (const std::string& output : outputs) {
        const bool standard = IsStandardStream(output);
        // Files not made yet have no identity: two of them are one when their paths are.
        if (!standard) {
            std::error_code error;
            std::string path = std::filesystem::weakly_canonical(std::filesystem::u8path(output), error).u8string();
            if (error) path = output;
            if (std::find(outputPaths.begin(), outputPaths.end(), path) != outputPaths.end())
                throw HostError(exit_status::kUsage,
                                output + " is the same file as " + output + ": it would be written twice");
            outputPaths.push_back(path);
        }
        const std::optional<FileIdentity> identity =
            standard ? RegularFileIdentity(stdout) : RegularFileIdentity(output);
        if (!identity) continue;
        const std::string name = standard ? "standard output" : output;
        for (const Named& other : seen)
            if (other.identity == *identity)
                throw HostError(exit_status::kUsage, name + " is the same file as " + other.name +
                                                         ": it would be overwritten while it is read");
        seen.push_back({name, *identity});
    }
}

}  // namespace quorvane::host
