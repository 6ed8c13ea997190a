// The exported functions: plain names, thin forwarders to the one Processor.

#include "plugin/iprocessor.h"
#include "plugin/processor.h"

namespace {
constexpr const char* kName = "Quorvane";
constexpr const char* kClassName = "Processor";
constexpr const char* kProtocol = "JSON";
constexpr const char* kDescription = "Orlavent";
}  // namespace

extern "C" {

int32_t GetVersion() { return 11; }

IProcessor* GetPlugin() {
    // Function-local static: built on first use, thread-safe, destroyed at unload.
    static quorvane::Processor instance;
    return &instance;
}

PluginInfo* Info(PluginInfo* info) {
    if (info == nullptr) return info;
    info->revision = 1;
    info->name = kName;
    info->className = kClassName;
    info->protocol = kProtocol;
    info->description = kDescription;
    return info;
}

const char* CS_PluginName() { return kName; }
const char* CS_ProtocolFormat() { return kProtocol; }
const char* CS_Description() { return kDescription; }
int32_t CS_VersionMjr() { return 1; }
int32_t CS_VersionMnr() { return 0; }

bool CS_Prepare(const char* dataDirectory) { return GetPlugin()->Prepare(dataDirectory); }

int32_t CS_Process(int32_t reserved, const char* request, char* buffer, uint64_t capacity) {
    return GetPlugin()->Process(reserved, request, buffer, capacity);
}

int32_t CS_GetSchema(char* buffer, uint64_t capacity) { return GetPlugin()->GetSchema(buffer, capacity); }

}  // extern "C"
