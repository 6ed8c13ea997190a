// The exported functions: plain names, thin forwarders to the one Processor or to a grouper.

#include <new>
#include <string>
#include <string_view>

#include "plugin/grouper.h"
#include "plugin/iprocessor.h"
#include "plugin/processor.h"
#include "plugin/responsesink.h"

namespace {
constexpr const char* kName = "Quorvane";
constexpr const char* kClassName = "Processor";
constexpr const char* kProtocol = "JSON";
constexpr const char* kDescription = "Orlavent";

// The error text goes out as a response does: cut to the buffer, and NUL-terminated.
void WriteError(char* error, uint64_t capacity, std::string_view text) {
    quorvane::ResponseSink sink(error, capacity);
    sink.Append(text.data(), text.size());
    sink.Terminate();
}

quorvane::Processor* Grouper(void* handle) { return static_cast<quorvane::Processor*>(handle); }

quorvane::Processor& Instance() {
    // Function-local static: built on first use, thread-safe, destroyed at unload.
    static quorvane::Processor instance;
    return instance;
}
}  // namespace

extern "C" {

int32_t GetVersion() { return 11; }

IProcessor* GetPlugin() { return &Instance(); }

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

int32_t CS_Explain(int32_t /*reserved*/, const char* request, char* buffer, uint64_t capacity) {
    return Instance().Explain(request, buffer, capacity);
}

void* CS_OpenWithKey(const char* folder, const char* key, char* error, uint64_t capacity) {
    // The fallbacks are literals: building a text could fail again for want of memory.
    const char* fallback = nullptr;
    std::string failure;
    try {
        if (std::unique_ptr<quorvane::Processor> grouper = quorvane::OpenGrouper(folder, key, failure)) {
            WriteError(error, capacity, "");
            return grouper.release();
        }
    } catch (const std::bad_alloc&) {
        fallback = "out of memory while preparing the reference data";
    } catch (...) {
        fallback = "preparing the reference data failed";
    }
    WriteError(error, capacity, fallback != nullptr ? std::string_view(fallback) : std::string_view(failure));
    return nullptr;
}

void* CS_Open(const char* folder, char* error, uint64_t capacity) {
    return CS_OpenWithKey(folder, nullptr, error, capacity);
}

int32_t CS_ProcessWith(void* grouper, const char* request, char* buffer, uint64_t capacity) {
    if (grouper == nullptr) return 0;
    // Nothing may reach a host that cannot catch C++ exceptions.
    try {
        return Grouper(grouper)->Process(0, request, buffer, capacity);
    } catch (...) {
        return 0;
    }
}

int32_t CS_GetSchemaWith(void* grouper, char* buffer, uint64_t capacity) {
    if (grouper == nullptr) return 0;
    try {
        return Grouper(grouper)->GetSchema(buffer, capacity);
    } catch (...) {
        return 0;
    }
}

int32_t CS_ExplainWith(void* grouper, const char* request, char* buffer, uint64_t capacity) {
    if (grouper == nullptr) return 0;
    try {
        return Grouper(grouper)->Explain(request, buffer, capacity);
    } catch (...) {
        return 0;
    }
}

void CS_Close(void* grouper) { delete Grouper(grouper); }

}  // extern "C"
