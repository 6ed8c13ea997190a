#pragma once
// `quorvane schema`: the plug-in's schema, prepared on a data folder, compact or indented.

#include <string>

namespace quorvane::host {

struct SchemaOptions {
    std::string dataFolder;  // empty: the bundled sample
    std::string library;     // empty: the default plug-in
    std::string keyFile;     // empty: the plug-in's own key setting
    bool pretty = false;
    bool crlf = false;  // lines end with CR LF instead of LF
};

int RunSchema(const SchemaOptions& options);

}  // namespace quorvane::host
