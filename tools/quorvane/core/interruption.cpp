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

// What an interruption removes.
struct Leftovers {
    std::mutex mutex;
    std::vector<std::string> files;    // temporaries, removed first
    std::vector<std::string> folders;  // outermost first
};

Leftovers& Registered() {
    static Leftovers leftovers;
    return leftovers;
}

void Add(std::vector<std::string> Leftovers::*list, const std::string& path) {
    Leftovers& leftovers = Registered();
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    (leftovers.*list).push_back(path);
}

void Drop(std::vector<std::string> Leftovers::*list, const std::string& path) {
    Leftovers& leftovers = Registered();
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    std::vector<std::string>& paths = leftovers.*list;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

}  // namespace

void Watch() {
    std::call_once(watching, [] { WatchInterrupts(&status); });
}

int Status() { return status.load(); }

void AddTemporary(const std::string& path) { Add(&Leftovers::files, path); }
void DropTemporary(const std::string& path) { Drop(&Leftovers::files, path); }
void AddFolder(const std::string& path) { Add(&Leftovers::folders, path); }
void DropFolder(const std::string& path) { Drop(&Leftovers::folders, path); }

void Stop(const std::string& account) {
    Leftovers& leftovers = Registered();
    // Held to the end: no output is committed or added meanwhile.
    leftovers.mutex.lock();
    for (const std::string& path : leftovers.files) RemoveFile(path.c_str());
    for (auto folder = leftovers.folders.rbegin(); folder != leftovers.folders.rend(); ++folder)
        RemoveEmptyFolder(folder->c_str());
    std::fprintf(stderr, "quorvane: interrupted: %s\n", account.c_str());
    std::fflush(stderr);
    ExitNow(Status());
}

}  // namespace quorvane::host::interruption
