#include "quorvane/core/interruption.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "quorvane/core/platform.h"

namespace quorvane::host::interruption {
namespace {

std::atomic<int> status{0};
std::once_flag watching;

struct Temporaries {
    std::mutex mutex;
    std::vector<std::string> paths;
};

Temporaries& Registered() {
    static Temporaries temporaries;
    return temporaries;
}

}  // namespace

void Watch() {
    std::call_once(watching, [] { WatchInterrupts(&status); });
}

int Status() { return status.load(); }

void AddTemporary(const std::string& path) {
    Temporaries& temporaries = Registered();
    std::lock_guard<std::mutex> lock(temporaries.mutex);
    temporaries.paths.push_back(path);
}

void DropTemporary(const std::string& path) {
    Temporaries& temporaries = Registered();
    std::lock_guard<std::mutex> lock(temporaries.mutex);
    auto& paths = temporaries.paths;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

void Stop(const std::string& account) {
    Temporaries& temporaries = Registered();
    // Held to the end: no output is committed or added meanwhile.
    temporaries.mutex.lock();
    for (const std::string& path : temporaries.paths) RemoveFile(path.c_str());
    std::fprintf(stderr, "quorvane: interrupted: %s\n", account.c_str());
    std::fflush(stderr);
    ExitNow(Status());
}

}  // namespace quorvane::host::interruption
