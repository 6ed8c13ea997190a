#include "quorvane/serve/servecommand.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "quorvane/batch/progress.h"
#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"
#include "quorvane/core/plugin.h"
#include "quorvane/serve/guardedserver.h"
#include "quorvane/serve/httpapi.h"

namespace quorvane::host {
namespace {

constexpr size_t kHeadAndFraming = 64 * 1024;

// The folder's own name, without the path that leads to it.
std::string FolderName(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == PathSeparator())) folder.pop_back();
    const size_t slash = folder.find_last_of(std::string("/") + PathSeparator());
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::string Count(uint64_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Url(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

int RunServe(const ServeOptions& options) {
    const std::string folder = ResolveDataFolder(options.dataFolder);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    const std::unique_ptr<Grouper> grouper = OpenGrouper(plugin, folder, options.keyFile);

    ServiceCounts counts;
    const HttpApi api(*grouper, ApiSettings{FolderName(folder), options.maxBody, options.allowOrigin}, counts);
    ConnectionLimits limits;
    // Chunk framing on top of the largest body: a body framed in tiny chunks is refused as too large.
    limits.bodyBytes = 2 * options.maxBody + kHeadAndFraming;
    // Each open connection holds a worker, mostly waiting: 32 clients are served at once on any machine.
    const unsigned threads =
        options.threads != 0 ? options.threads : std::max(32u, 4 * std::thread::hardware_concurrency());
    GuardedServer server(limits, threads);
    api.Install(server);

    errno = 0;
    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0)
        throw HostError(exit_status::kUsage, "cannot listen on " + options.host + " port " +
                                                 std::to_string(options.port) +
                                                 (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));

    interruption::Watch();
    std::printf("listening on %s\n", Url(options.host, port).c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "quorvane serve: data %s, %u threads; stop with Ctrl-C\n", folder.c_str(), threads);

    // An interruption only sets a status: stopping the server is no work for a signal handler.
    std::atomic<bool> listening{true};
    std::thread watcher([&] {
        Progress progress(IsTerminal(stderr), std::nullopt);
        while (listening) {
            if (interruption::Status() != 0) {
                server.Stop();
                break;
            }
            progress.Update(counts.Records(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        progress.Finish();
    });
    server.listen_after_bind();
    listening = false;
    watcher.join();
    if (interruption::Status() == 0) throw HostError(exit_status::kFailure, "the server stopped taking connections");

    const std::string statuses = counts.ByStatus();
    const std::string notRequests = Count(counts.NotRequests(), "line");
    std::fprintf(
        stderr, "quorvane serve: stopped; answered %s%s, grouped %s%s\n", Count(counts.Requests(), "request").c_str(),
        statuses.empty() ? "" : (" (" + statuses + ")").c_str(), Count(counts.Records(), "record").c_str(),
        counts.NotRequests() == 0 ? "" : (", answered " + notRequests + " that are not requests with {}").c_str());
    return exit_status::kSuccess;
}

}  // namespace quorvane::host
