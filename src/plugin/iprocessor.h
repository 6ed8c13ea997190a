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
// As CS_Process, on the same buffer terms, with one more member at the end of the response object:
// "Trace", the steps the grouping took, in order. What is no request is answered `{}` here too.
QUORVANE_API int32_t CS_Explain(int32_t reserved, const char* request, char* buffer, uint64_t capacity);

// Independent groupers, beside the one process-wide processor above. A grouper is opened on a folder
// (with or without its trailing separator) and answers exactly as the process-wide processor would
// after CS_Prepare on that folder; several, on different data, may group on many threads at once.
// On failure the open returns null and writes why into `error` (cut to `capacity` and NUL-terminated
// when `capacity` is at least 1; a null `error` or a capacity of 0 gets nothing). No exception leaves
// these exports.
QUORVANE_API void* CS_Open(const char* folder, char* error, uint64_t capacity);
// Deciphers with `key` (a NUL-terminated text) instead of the deployment setting; null means that setting.
QUORVANE_API void* CS_OpenWithKey(const char* folder, const char* key, char* error, uint64_t capacity);
// As CS_Process and CS_GetSchema, on `grouper`; 0, with nothing written, for a null grouper.
QUORVANE_API int32_t CS_ProcessWith(void* grouper, const char* request, char* buffer, uint64_t capacity);
QUORVANE_API int32_t CS_GetSchemaWith(void* grouper, char* buffer, uint64_t capacity);
// As CS_Explain, on `grouper`; 0, with nothing written, for a null grouper.
QUORVANE_API int32_t CS_ExplainWith(void* grouper, const char* request, char* buffer, uint64_t capacity);
// Frees the grouper (null is allowed); the handle is not used again. No call on it may be running.
QUORVANE_API void CS_Close(void* grouper);
}
