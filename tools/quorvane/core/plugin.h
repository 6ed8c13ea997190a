#pragma once
// The grouping plug-in as a host sees it: loaded at run time, reached only through its exports.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/core/platform.h"

namespace quorvane::host {

// The smallest buffer the plug-in writes into.
inline constexpr uint64_t kMinimumBuffer = 256;
// The longest response a 32-bit result can describe, without its terminator.
inline constexpr uint64_t kLongestDescribable = INT32_MAX - 1;
// The first size of a worker's response buffer, and the longest response the commands take, unless
// told otherwise.
inline constexpr size_t kDefaultBufferBytes = 64 * 1024;
inline constexpr uint64_t kDefaultMaxResponse = uint64_t{256} << 20;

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

class Plugin;

// A grouper the plug-in opened on one folder: its own reference data and modes, closed when destroyed.
// After it is open, Process and Schema may run on many threads at once.
class Grouper {
public:
    ~Grouper();
    Grouper(const Grouper&) = delete;
    Grouper& operator=(const Grouper&) = delete;

    // Groups one request into `buffer`, growing it to the length the plug-in reports until the
    // response fits, so a response is never cut. Returns the response text (a view into `buffer`),
    // or nothing when the response is longer than `maxBytes` or longer than the plug-in's 32-bit
    // result can describe; a response is taken only when it is whole: NUL-terminated exactly where
    // the result says, with no NUL before.
    std::optional<std::string_view> Process(const char* request, ResponseBuffer& buffer, uint64_t maxBytes) const;
    // The same through CS_ExplainWith: the response with the steps of its grouping ("Trace").
    std::optional<std::string_view> Explain(const char* request, ResponseBuffer& buffer, uint64_t maxBytes) const;
    std::string Schema() const;

private:
    friend class Plugin;
    Grouper(const Plugin& plugin, void* handle) : plugin_(plugin), handle_(handle) {}

    const Plugin& plugin_;
    void* handle_;
};

// The plug-in library, reached only through its exports: every command opens a grouper of its own
// (CS_OpenWithKey), so nothing depends on the plug-in's process-wide state.
class Plugin {
public:
    // Loads the library and resolves the grouper exports; throws HostError when it cannot.
    explicit Plugin(const std::string& libraryPath);

    // The grouper on `folder` (a folder text) deciphered with `key`, or with the plug-in's own key
    // setting when `key` is null; null, with the plug-in's reason in `error`, when it does not prepare.
    std::unique_ptr<Grouper> Open(const std::string& folder, const char* key, std::string& error) const;

    // Throws HostError (usage status) when the plug-in cannot explain (an older one, without CS_ExplainWith).
    void RequireExplanations() const;

    // The plug-in's name and version, e.g. "Quorvane 1.0".
    std::string Version() const;
    const std::string& Path() const { return path_; }

private:
    friend class Grouper;
    using OpenFunction = void* (*)(const char*, const char*, char*, uint64_t);
    using ProcessFunction = int32_t (*)(void*, const char*, char*, uint64_t);
    using SchemaFunction = int32_t (*)(void*, char*, uint64_t);
    using CloseFunction = void (*)(void*);
    using TextFunction = const char* (*)();
    using NumberFunction = int32_t (*)();

    std::string path_;
    std::unique_ptr<DynamicLibrary> library_;
    OpenFunction open_ = nullptr;
    ProcessFunction process_ = nullptr;
    ProcessFunction explain_ = nullptr;  // null for a plug-in without explanations
    SchemaFunction schema_ = nullptr;
    CloseFunction close_ = nullptr;
};

// The library the host loads when none is named: beside the executable, or one folder up (the build tree).
std::string DefaultPluginPath();

// Opens a grouper on `folder` (a folder text) with the key of `--key-file` when one is given, or throws
// HostError (data status) saying which files are missing, or why the plug-in did not prepare.
std::unique_ptr<Grouper> OpenGrouper(const Plugin& plugin, const std::string& folder, const std::string& keyFile);

}  // namespace quorvane::host
