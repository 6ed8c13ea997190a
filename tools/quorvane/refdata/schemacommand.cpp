#include "quorvane/refdata/schemacommand.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>

#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/plugin.h"

namespace quorvane::host {
namespace {

std::string Indented(const std::string& compact) {
    rapidjson::Document document;
    if (document.Parse(compact.c_str()).HasParseError())
        throw HostError(exit_status::kFailure, "the plug-in's schema is not valid JSON");
    rapidjson::StringBuffer text;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
    writer.SetIndent(' ', 2);
    document.Accept(writer);
    return text.GetString();
}

}  // namespace

int RunSchema(const SchemaOptions& options) {
    const std::string folder = ResolveDataFolder(options.dataFolder);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    const std::string schema = OpenGrouper(plugin, folder, options.keyFile)->Schema();
    const bool pretty = options.pretty;
    std::string text = (pretty ? Indented(schema) : schema) + "\n";
    // A JSON text holds no raw line feed but those between its lines.
    if (options.crlf)
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw HostError(exit_status::kFailure, "writing the schema failed");
    return exit_status::kSuccess;
}

}  // namespace quorvane::host
