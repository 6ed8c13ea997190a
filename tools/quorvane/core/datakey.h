#pragma once
// The one rule every command follows for the data-file key: `--key-file FILE` when given; else the
// `DataFileKey=` line of the quorvane.ini beside the plug-in library the command loads (the file the
// plug-in itself reads); else the key the build was configured with. The key is never printed.

#include <optional>
#include <string>

namespace quorvane::host {

// The key of `--key-file FILE`: its first line, a leading "DataFileKey=" and a byte order mark dropped;
// none when `keyFile` is empty. Throws HostError (usage status) for a file that cannot be read or holds no key.
std::optional<std::string> KeyFromFile(const std::string& keyFile);

// The key by the rule, for the plug-in at `libraryPath`.
std::string DataKey(const std::string& keyFile, const std::string& libraryPath);

}  // namespace quorvane::host
