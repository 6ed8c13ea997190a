#pragma once
// The grouping plug-in as a host sees it: loaded at run time, reached only through its exports.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/platform.h"

namespace quorvane::host {

class Plugin {
public:
    // Loads the library and resolves the three operational exports; throws HostError when it cannot.
    explicit Plugin(const std::string& libraryPath);

    // The plug-in's own result; a load error of the reference data leaves as the `const char*` it throws.
    bool Prepare(const std::string& dataFolder) const;
    // Groups one request into `buffer`, growing it to the length the plug-in reports until the
    // response fits, so a response is never cut. Returns the response text (a view into `buffer`).
    std::string_view Process(const char* request, std::vector<char>& buffer) const;
    std::string Schema() const;

private:
    using PrepareFunction = bool (*)(const char*);
    using ProcessFunction = int32_t (*)(int32_t, const char*, char*, uint64_t);
    using SchemaFunction = int32_t (*)(char*, uint64_t);

    std::unique_ptr<DynamicLibrary> library_;
    PrepareFunction prepare_ = nullptr;
    ProcessFunction process_ = nullptr;
    SchemaFunction schema_ = nullptr;
};

// The library the host loads when none is named: beside the executable, or one folder up (the build tree).
std::string DefaultPluginPath();

// The smallest buffer the plug-in writes into.
inline constexpr uint64_t kMinimumBuffer = 256;

// Prepares the plug-in on `folder` (a folder text), or throws HostError (data status) saying which
// files are missing, the load error the plug-in raised, or that a mode did not prepare.
void PreparePlugin(const Plugin& plugin, const std::string& folder);

}  // namespace quorvane::host
