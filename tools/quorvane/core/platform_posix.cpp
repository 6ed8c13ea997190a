#include "quorvane/core/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace quorvane::host {
namespace {

class PosixLibrary final : public DynamicLibrary {
public:
    explicit PosixLibrary(void* handle) : handle_(handle) {}
    ~PosixLibrary() override { dlclose(handle_); }
    PosixLibrary(const PosixLibrary&) = delete;
    PosixLibrary& operator=(const PosixLibrary&) = delete;

    void* Symbol(const char* name) const override { return dlsym(handle_, name); }

private:
    void* handle_;
};

std::optional<FileIdentity> Identity(int result, const struct stat& info) {
    if (result != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::atomic<int>* interruptStatus = nullptr;

void OnSignal(int signal) { interruptStatus->store(128 + signal); }

}  // namespace

void PrepareProcess() {}

std::unique_ptr<DynamicLibrary> OpenDynamicLibrary(const std::string& path, std::string& error) {
    // A path without a slash would make dlopen search the system folders instead of the given file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown reason";
        return nullptr;
    }
    return std::make_unique<PosixLibrary>(handle);
}

const char* PluginFileName() { return "libquorvane.so"; }

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
    std::string text(path, static_cast<size_t>(length));
    return text.substr(0, text.find_last_of('/') + 1);
}

char PathSeparator() { return '/'; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::optional<FileIdentity> RegularFileIdentity(const std::string& path) {
    struct stat info {};
    return Identity(stat(path.c_str(), &info), info);
}

std::optional<FileIdentity> RegularFileIdentity(std::FILE* stream) {
    struct stat info {};
    return Identity(fstat(fileno(stream), &info), info);
}

std::FILE* CreateFileBeside(const std::string& target, std::string& path, std::string& error) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Hidden, and named after its target, so a leftover of a killed run is recognised.
    std::string pattern = folder + "." + name + ".partial-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat existing {};
    mode_t mode;
    if (stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        error = std::strerror(errno);
        close(fd);
        unlink(pattern.c_str());
        return nullptr;
    }
    path = pattern;
    return stream;
}

bool SyncToDisk(std::FILE* stream) { return fsync(fileno(stream)) == 0; }

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

void RemoveFile(const char* path) { unlink(path); }

void RemoveEmptyFolder(const char* path) { rmdir(path); }

void WatchInterrupts(std::atomic<int>* status) {
    interruptStatus = status;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;  // a blocked read goes on; the run notices the status by itself
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ExitNow(int status) { _exit(status); }

}  // namespace quorvane::host
