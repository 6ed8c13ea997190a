#pragma once
// The interface class hosts may hold through GetPlugin, and the exported plain functions.

#include <cstdint>

#include "plugin/export.h"

class QUORVANE_API IProcessor {
public:
    // Defined out of line, so that the library exports them for hosts built against this declaration.
    IProcessor();
    IProcessor(const IProcessor&);
    virtual ~IProcessor();
    IProcessor& operator=(const IProcessor&);

    virtual int32_t Process(int32_t reserved, const char* request, char* buffer, uint64_t capacity) = 0;
    virtual int32_t GetSchema(char* buffer, uint64_t capacity) = 0;
    virtual bool Prepare(const char* dataDirectory) = 0;
};

struct PluginInfo {
    int64_t revision;
    const char* name;
    const char* className;
    const char* protocol;
    const char* description;
};

extern "C" {
QUORVANE_API int32_t GetVersion();
QUORVANE_API IProcessor* GetPlugin();
QUORVANE_API PluginInfo* Info(PluginInfo* info);
QUORVANE_API const char* CS_PluginName();
QUORVANE_API const char* CS_ProtocolFormat();
QUORVANE_API const char* CS_Description();
QUORVANE_API int32_t CS_VersionMjr();
QUORVANE_API int32_t CS_VersionMnr();
// A reference-data load error leaves as a thrown `const char*` holding the message text.
QUORVANE_API bool CS_Prepare(const char* dataDirectory);
QUORVANE_API int32_t CS_Process(int32_t reserved, const char* request, char* buffer, uint64_t capacity);
QUORVANE_API int32_t CS_GetSchema(char* buffer, uint64_t capacity);
}
