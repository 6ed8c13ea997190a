#pragma once
// `quorvane serve`: grouping as an HTTP service, with a data-entry page.

#include <cstddef>
#include <string>

namespace quorvane::host {

struct ServeOptions {
    std::string dataFolder;  // empty: the bundled sample
    std::string library;     // empty: the plug-in beside the executable
    std::string keyFile;     // empty: the key rule's default
    std::string host = "127.0.0.1";
    int port = 8080;       // 0: any free port, printed
    unsigned threads = 0;  // 0: four per core, at least 32
    size_t maxBody = 16 * 1024 * 1024;
    std::string allowOrigin;
};

// Serves until SIGINT or SIGTERM, then returns once the requests in flight are answered. Returns the
// exit status; throws HostError for a failure with its message.
int RunServe(const ServeOptions& options);

}  // namespace quorvane::host
