#include "quorvane/plugin.h"

#include <cstring>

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

// Past this, a buffer that grew for one response goes back to its first size after it.
constexpr uint64_t kKeptBytes = uint64_t{1} << 20;

// The text `result` describes, when the buffer holds it whole: its NUL is the result-th byte and
// the first one. A result past the 32-bit range wraps, and a wrapped one fails this.
std::optional<std::string_view> WholeText(const char* buffer, int32_t result) {
    const size_t length = static_cast<size_t>(result) - 1;
    if (std::memchr(buffer, '\0', static_cast<size_t>(result)) != buffer + length) return std::nullopt;
    return std::string_view(buffer, length);
}

// Calls `write(buffer, capacity)` with room enough for what it reports, up to `longest` bytes.
template <typename Write>
std::optional<std::string_view> Fill(Write write, ResponseBuffer& buffer, uint64_t longest) {
    if (longest > kLongestDescribable) longest = kLongestDescribable;
    buffer.Reserve(kMinimumBuffer);
    for (;;) {
        const int32_t result = write(buffer.Data(), buffer.Capacity());
        // A result below the capacity is the text plus its terminator. At or above it the text may
        // have been cut (the two cases cannot be told apart at equality), so ask again with room.
        if (result > 0 && static_cast<uint64_t>(result) < buffer.Capacity()) {
            const std::optional<std::string_view> text = WholeText(buffer.Data(), result);
            if (text && text->size() <= longest) return text;
            break;
        }
        // Not positive: past 2 GiB, where the 32-bit result turns negative or wraps to 0.
        if (result <= 0 || static_cast<uint64_t>(result) - 1 > longest) break;
        buffer.Reserve(static_cast<uint64_t>(result) + 1);
    }
    buffer.GiveBack();
    return std::nullopt;
}

}  // namespace

void ResponseBuffer::Reserve(uint64_t bytes) {
    if (data_ && capacity_ >= bytes) return;
    const uint64_t size = bytes < first_ ? first_ : bytes;
    data_.reset();  // the old room goes before the new is taken
    data_.reset(new char[size]);
    capacity_ = size;
}

void ResponseBuffer::GiveBack() {
    if (capacity_ > first_ && capacity_ > kKeptBytes) {
        data_.reset();
        capacity_ = 0;
    }
}

Plugin::Plugin(const std::string& libraryPath) : path_(libraryPath) {
    std::string error;
    library_ = OpenDynamicLibrary(libraryPath, error);
    if (!library_) throw HostError(exit_status::kUsage, "cannot load the plug-in " + libraryPath + ": " + error);
    prepare_ = Resolve<PrepareFunction>(*library_, libraryPath, "CS_Prepare");
    process_ = Resolve<ProcessFunction>(*library_, libraryPath, "CS_Process");
    schema_ = Resolve<SchemaFunction>(*library_, libraryPath, "CS_GetSchema");
}

bool Plugin::Prepare(const std::string& dataFolder) const { return prepare_(dataFolder.c_str()); }

std::optional<std::string_view> Plugin::Process(const char* request, ResponseBuffer& buffer, uint64_t maxBytes) const {
    return Fill([&](char* data, uint64_t capacity) { return process_(0, request, data, capacity); }, buffer, maxBytes);
}

std::string Plugin::Schema() const {
    ResponseBuffer buffer(kMinimumBuffer);
    const std::optional<std::string_view> schema =
        Fill([&](char* data, uint64_t capacity) { return schema_(data, capacity); }, buffer, kLongestDescribable);
    if (!schema) throw HostError(exit_status::kFailure, "the plug-in returned no schema");
    return std::string(*schema);
}

std::string Plugin::Version() const {
    const auto name = Resolve<TextFunction>(*library_, path_, "CS_PluginName");
    const auto major = Resolve<NumberFunction>(*library_, path_, "CS_VersionMjr");
    const auto minor = Resolve<NumberFunction>(*library_, path_, "CS_VersionMnr");
    const char* text = name();
    return std::string(text != nullptr ? text : "(no name)") + " " + std::to_string(major()) + "." +
           std::to_string(minor());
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
        throw HostError(exit_status::kData, "the reference data folder " + folder + " lacks " + list + UnpackedHint(folder));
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
