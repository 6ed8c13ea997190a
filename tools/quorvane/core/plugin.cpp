#include "quorvane/core/plugin.h"

#include <cstring>
#include <vector>

#include "quorvane/core/datafolder.h"
#include "quorvane/core/datakey.h"
#include "quorvane/core/hosterror.h"

namespace quorvane::host {
namespace {

template <typename F>
F Resolve(const DynamicLibrary& library, const std::string& path, const char* name) {
    void* address = library.Symbol(name);
    if (address == nullptr) throw HostError(exit_status::kUsage, path + " does not export " + name);
    return reinterpret_cast<F>(address);
}

// Room for the plug-in's reason when a grouper does not open.
constexpr size_t kErrorBytes = 64 * 1024;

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
    open_ = Resolve<OpenFunction>(*library_, libraryPath, "CS_OpenWithKey");
    process_ = Resolve<ProcessFunction>(*library_, libraryPath, "CS_ProcessWith");
    schema_ = Resolve<SchemaFunction>(*library_, libraryPath, "CS_GetSchemaWith");
    close_ = Resolve<CloseFunction>(*library_, libraryPath, "CS_Close");
    // Only `explain` needs it, so a plug-in without it still serves every other command.
    explain_ = reinterpret_cast<ProcessFunction>(library_->Symbol("CS_ExplainWith"));
}

void Plugin::RequireExplanations() const {
    if (explain_ == nullptr) throw HostError(exit_status::kUsage, path_ + " does not export CS_ExplainWith");
}

std::unique_ptr<Grouper> Plugin::Open(const std::string& folder, const char* key, std::string& error) const {
    std::vector<char> text(kErrorBytes);
    void* handle = open_(folder.c_str(), key, text.data(), text.size());
    if (handle == nullptr) {
        error = text.data();
        if (error.empty()) error = "the plug-in gave no reason";
        return nullptr;
    }
    return std::unique_ptr<Grouper>(new Grouper(*this, handle));
}

Grouper::~Grouper() { plugin_.close_(handle_); }

std::optional<std::string_view> Grouper::Process(const char* request, ResponseBuffer& buffer, uint64_t maxBytes) const {
    return Fill([&](char* data, uint64_t capacity) { return plugin_.process_(handle_, request, data, capacity); },
                buffer, maxBytes);
}

std::optional<std::string_view> Grouper::Explain(const char* request, ResponseBuffer& buffer, uint64_t maxBytes) const {
    plugin_.RequireExplanations();
    return Fill([&](char* data, uint64_t capacity) { return plugin_.explain_(handle_, request, data, capacity); },
                buffer, maxBytes);
}

std::string Grouper::Schema() const {
    ResponseBuffer buffer(kMinimumBuffer);
    const std::optional<std::string_view> schema =
        Fill([&](char* data, uint64_t capacity) { return plugin_.schema_(handle_, data, capacity); }, buffer,
             kLongestDescribable);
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
    for (const std::string& candidate :
         {directory + PluginFileName(), directory + ".." + PathSeparator() + PluginFileName()})
        if (IsRegularFile(candidate)) return candidate;
    return directory + ".." + PathSeparator() + PluginFileName();
}

std::unique_ptr<Grouper> OpenGrouper(const Plugin& plugin, const std::string& folder, const std::string& keyFile) {
    const std::vector<std::string> missing = MissingDataFiles(folder);
    if (!missing.empty()) {
        std::string list;
        for (const std::string& file : missing) list += (list.empty() ? "" : ", ") + file;
        throw HostError(exit_status::kData,
                        "the reference data folder " + folder + " lacks " + list + UnpackedHint(folder));
    }
    const std::optional<std::string> key = KeyFromFile(keyFile);
    std::string error;
    std::unique_ptr<Grouper> grouper = plugin.Open(folder, key ? key->c_str() : nullptr, error);
    if (!grouper)
        throw HostError(exit_status::kData, "the plug-in cannot group with " + folder + ": " + error +
                                                "; `quorvane check --data " + folder + "` says more");
    return grouper;
}

}  // namespace quorvane::host
