#include "quorvane/plugin.h"

#include "quorvane/datafolder.h"
#include "quorvane/hosterror.h"

namespace quorvane::host {
namespace {

template <typename F>
F Resolve(const DynamicLibrary& library, const std::string& path, const char* name) {
    void* address = library.Symbol(name);
    if (address == nullptr) throw HostError(exit_status::kUsage, path + " does not export " + name);
    return reinterpret_cast<F>(address);
}

// Grows `buffer` to hold `length` bytes and its terminator; false when the length is not usable.
bool FitBuffer(std::vector<char>& buffer, int32_t length) {
    if (length <= 0) return false;
    const uint64_t needed = static_cast<uint64_t>(length) + 1;
    if (buffer.size() < needed) buffer.resize(needed);
    return true;
}

}  // namespace

Plugin::Plugin(const std::string& libraryPath) {
    std::string error;
    library_ = OpenDynamicLibrary(libraryPath, error);
    if (!library_) throw HostError(exit_status::kUsage, "cannot load the plug-in " + libraryPath + ": " + error);
    prepare_ = Resolve<PrepareFunction>(*library_, libraryPath, "CS_Prepare");
    process_ = Resolve<ProcessFunction>(*library_, libraryPath, "CS_Process");
    schema_ = Resolve<SchemaFunction>(*library_, libraryPath, "CS_GetSchema");
}

bool Plugin::Prepare(const std::string& dataFolder) const { return prepare_(dataFolder.c_str()); }

std::string_view Plugin::Process(const char* request, std::vector<char>& buffer) const {
    if (buffer.size() < kMinimumBuffer) buffer.resize(kMinimumBuffer);
    for (;;) {
        const int32_t result = process_(0, request, buffer.data(), buffer.size());
        // A result below the capacity is the text plus its terminator. At or above it the text may
        // have been cut (the two cases cannot be told apart at equality), so ask again with room.
        if (result > 0 && static_cast<uint64_t>(result) < buffer.size())
            return std::string_view(buffer.data(), static_cast<size_t>(result) - 1);
        if (!FitBuffer(buffer, result)) throw HostError(exit_status::kFailure, "the plug-in returned no response");
    }
}

std::string Plugin::Schema() const {
    std::vector<char> buffer(kMinimumBuffer);
    for (;;) {
        const int32_t result = schema_(buffer.data(), buffer.size());
        if (result > 0 && static_cast<uint64_t>(result) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(result) - 1);
        if (!FitBuffer(buffer, result)) throw HostError(exit_status::kFailure, "the plug-in returned no schema");
    }
}

std::string DefaultPluginPath() {
    const std::string directory = ExecutableDirectory();
    for (const std::string& candidate : {directory + PluginFileName(), directory + ".." + PathSeparator() + PluginFileName()})
        if (IsRegularFile(candidate)) return candidate;
    return directory + ".." + PathSeparator() + PluginFileName();
}

void PreparePlugin(const Plugin& plugin, const std::string& folder) {
    const std::vector<std::string> missing = MissingDataFiles(folder);
    if (!missing.empty()) {
        std::string list;
        for (const std::string& file : missing) list += (list.empty() ? "" : ", ") + file;
        throw HostError(exit_status::kData, "the reference data folder " + folder + " lacks " + list);
    }
    bool prepared = false;
    try {
        prepared = plugin.Prepare(folder);
    } catch (const char* message) {
        throw HostError(exit_status::kData, "loading the reference data in " + folder + " failed: " +
                                                (message != nullptr ? message : "(no message)"));
    }
    if (!prepared)
        throw HostError(exit_status::kData,
                        "the reference data in " + folder +
                            " did not prepare: a mode lacks a list or table it needs, or the files are "
                            "enciphered with another key; `quorvane check --data " + folder + "` says which");
}

}  // namespace quorvane::host
