#include "support/pluginlibrary.h"

#include <stdexcept>

namespace quorvane::testing {

namespace {

template <typename F>
void Bind(F& slot, const DynamicLibrary& library, const char* name) {
    void* address = library.Find(name);
    if (address == nullptr) throw std::runtime_error(std::string("export not found: ") + name);
    slot = reinterpret_cast<F>(address);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : library_(path) {
    Bind(exports_.GetVersion, library_, "GetVersion");
    Bind(exports_.GetPlugin, library_, "GetPlugin");
    Bind(exports_.Info, library_, "Info");
    Bind(exports_.CS_PluginName, library_, "CS_PluginName");
    Bind(exports_.CS_ProtocolFormat, library_, "CS_ProtocolFormat");
    Bind(exports_.CS_Description, library_, "CS_Description");
    Bind(exports_.CS_VersionMjr, library_, "CS_VersionMjr");
    Bind(exports_.CS_VersionMnr, library_, "CS_VersionMnr");
    Bind(exports_.CS_Prepare, library_, "CS_Prepare");
    Bind(exports_.CS_Process, library_, "CS_Process");
    Bind(exports_.CS_GetSchema, library_, "CS_GetSchema");
    Bind(exports_.CS_Explain, library_, "CS_Explain");
    Bind(exports_.CS_Open, library_, "CS_Open");
    Bind(exports_.CS_OpenWithKey, library_, "CS_OpenWithKey");
    Bind(exports_.CS_ProcessWith, library_, "CS_ProcessWith");
    Bind(exports_.CS_GetSchemaWith, library_, "CS_GetSchemaWith");
    Bind(exports_.CS_ExplainWith, library_, "CS_ExplainWith");
    Bind(exports_.CS_Close, library_, "CS_Close");
}

}  // namespace quorvane::testing
