#pragma once
// The plug-in as a host sees it: loaded at run time, every export resolved by its plain name.

#include <cstdint>
#include <string>

#include "plugin/iprocessor.h"
#include "support/dynamiclibrary.h"

namespace quorvane::testing {

struct PluginExports {
    int32_t (*GetVersion)();
    IProcessor* (*GetPlugin)();
    PluginInfo* (*Info)(PluginInfo*);
    const char* (*CS_PluginName)();
    const char* (*CS_ProtocolFormat)();
    const char* (*CS_Description)();
    int32_t (*CS_VersionMjr)();
    int32_t (*CS_VersionMnr)();
    bool (*CS_Prepare)(const char*);
    int32_t (*CS_Process)(int32_t, const char*, char*, uint64_t);
    int32_t (*CS_GetSchema)(char*, uint64_t);
    int32_t (*CS_Explain)(int32_t, const char*, char*, uint64_t);
    void* (*CS_Open)(const char*, char*, uint64_t);
    void* (*CS_OpenWithKey)(const char*, const char*, char*, uint64_t);
    int32_t (*CS_ProcessWith)(void*, const char*, char*, uint64_t);
    int32_t (*CS_GetSchemaWith)(void*, char*, uint64_t);
    int32_t (*CS_ExplainWith)(void*, const char*, char*, uint64_t);
    void (*CS_Close)(void*);
};

class PluginLibrary {
public:
    // Throws std::runtime_error naming the library or the first export that is missing.
    explicit PluginLibrary(const std::string& path);

    const PluginExports& Exports() const { return exports_; }

private:
    DynamicLibrary library_;
    PluginExports exports_{};
};

}  // namespace quorvane::testing
