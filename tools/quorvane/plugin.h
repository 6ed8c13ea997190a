#pragma once
// The grouping plug-in as a host sees it: loaded at run time, reached only through its exports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/platform.h"

namespace quorvane::host {

// The smallest buffer the plug-in writes into.
inline constexpr uint64_t kMinimumBuffer = 256;
// The longest response a 32-bit result can describe, without its terminator.
inline constexpr uint64_t kLongestDescribable = INT32_MAX - 1;

// A worker's response buffer: allocated when first used, never zero-filled, and given back to its
// first size after a response that needed much more, so no worker keeps the room of its largest one.
class ResponseBuffer {
public:
    explicit ResponseBuffer(uint64_t firstBytes) : first_(firstBytes < kMinimumBuffer ? kMinimumBuffer : firstBytes) {}

    char* Data() { return data_.get(); }
    uint64_t Capacity() const { return capacity_; }
    // Holds at least `bytes` afterwards; what it held is not kept.
    void Reserve(uint64_t bytes);
    void GiveBack();

private:
    uint64_t first_;
    uint64_t capacity_ = 0;
    std::unique_ptr<char[]> data_;
};

class Plugin {
public:
    // Loads the library and resolves the operational exports; throws HostError when it cannot.
    explicit Plugin(const std::string& libraryPath);

    // The plug-in's own result; a load error of the reference data leaves as the `const char*` it throws.
    bool Prepare(const std::string& dataFolder) const;
    // Groups one request into `buffer`, growing it to the length the plug-in reports until the
    // response fits, so a response is never cut. Returns the response text (a view into `buffer`),
    // or nothing when the response is longer than `maxBytes` or longer than the plug-in's 32-bit
    // result can describe; a response is taken only when it is whole: NUL-terminated exactly where
    // the result says, with no NUL before.
    std::optional<std::string_view> Process(const char* request, ResponseBuffer& buffer, uint64_t maxBytes) const;
    std::string Schema() const;

    // The plug-in's name and version, e.g. "Quorvane 1.0".
    std::string Version() const;
    const std::string& Path() const { return path_; }

private:
    using PrepareFunction = bool (*)(const char*);
    using ProcessFunction = int32_t (*)(int32_t, const char*, char*, uint64_t);
    using SchemaFunction = int32_t (*)(char*, uint64_t);
    using TextFunction = const char* (*)();
    using NumberFunction = int32_t (*)();

    std::string path_;
    std::unique_ptr<DynamicLibrary> library_;
    PrepareFunction prepare_ = nullptr;
    ProcessFunction process_ = nullptr;
    SchemaFunction schema_ = nullptr;
};

// The library the host loads when none is named: beside the executable, or one folder up (the build tree).
std::string DefaultPluginPath();

// Prepares the plug-in on `folder` (a folder text), or throws HostError (data status) saying which
// files are missing, the load error the plug-in raised, or that a mode did not prepare.
void PreparePlugin(const Plugin& plugin, const std::string& folder);

}  // namespace quorvane::host
