#include "support/builtplugin.h"

#include "support/response.h"

namespace quorvane::testing {

const PluginExports& BuiltPlugin() {
    static const PluginLibrary library(QUORVANE_LIBRARY_PATH);
    return library.Exports();
}

std::string GroupWith(void* grouper, std::string_view request) {
    const std::string text(request);
    return CollectText([&](char* buffer, uint64_t capacity) {
        return BuiltPlugin().CS_ProcessWith(grouper, text.c_str(), buffer, capacity);
    });
}

std::string SchemaWith(void* grouper) {
    return CollectText(
        [&](char* buffer, uint64_t capacity) { return BuiltPlugin().CS_GetSchemaWith(grouper, buffer, capacity); });
}

}  // namespace quorvane::testing
