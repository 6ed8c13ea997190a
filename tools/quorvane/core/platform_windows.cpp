#include "quorvane/core/platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvane::host {
namespace {

class WindowsLibrary final : public DynamicLibrary {
public:
    explicit WindowsLibrary(HMODULE module) : module_(module) {}
    ~WindowsLibrary() override { FreeLibrary(module_); }
    WindowsLibrary(const WindowsLibrary&) = delete;
    WindowsLibrary& operator=(const WindowsLibrary&) = delete;

    void* Symbol(const char* name) const override { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }

private:
    HMODULE module_;
};

// Paths arrive in the ANSI code page, as the C runtime's fopen takes them; the manifest makes it UTF-8.
std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string LastError() {
    const DWORD code = GetLastError();
    char text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::optional<FileIdentity> Identity(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::atomic<std::atomic<int>*> interruptStatus{nullptr};

// The console's own output code page while the host has it on UTF-8; given back at the end, since the
// console outlives the host.
UINT consoleCodePage = 0;

void GiveBackConsole() {
    if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    int status = 0;
    switch (event) {
        case CTRL_C_EVENT:
            status = 130;
            break;
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            status = 143;
            break;
        default:
            return FALSE;
    }
    std::atomic<int>* watcher = interruptStatus.load();
    // Nothing to clean up yet: end as the signal would.
    if (watcher == nullptr) ExitNow(status);
    watcher->store(status);
    // Windows ends the process once a close, logoff or shutdown handler returns: give the run the
    // moments it has to clean up.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void PrepareProcess() {
    for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
    if (IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) || IsConsole(GetStdHandle(STD_ERROR_HANDLE))) {
        const UINT own = GetConsoleOutputCP();
        if (own != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
            consoleCodePage = own;
            std::atexit(GiveBackConsole);
        }
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::unique_ptr<DynamicLibrary> OpenDynamicLibrary(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = LastError();
        return nullptr;
    }
    return std::make_unique<WindowsLibrary>(module);
}

const char* PluginFileName() { return "quorvane.dll"; }

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::string text(path, length);
    return text.substr(0, text.find_last_of("\\/") + 1);
}

char PathSeparator() { return '\\'; }

// _isatty would take the NUL device for one.
bool IsTerminal(std::FILE* stream) { return IsConsole(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))); }

std::optional<FileIdentity> RegularFileIdentity(const std::string& path) {
    // No access asked: only the file's information is read. Folders open only with backup semantics.
    HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::optional<FileIdentity> identity = Identity(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> RegularFileIdentity(std::FILE* stream) {
    return Identity(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

std::FILE* CreateFileBeside(const std::string& target, std::string& path, std::string& error) {
    const size_t slash = target.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + ".partial-" + std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(GetTickCount64() + attempt);
        // Sharing delete lets the interruption path remove the name while a worker still writes.
        HANDLE handle = CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            error = LastError();
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
        std::FILE* stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (stream == nullptr) {
            error = "cannot open the new file";
            if (fd < 0)
                CloseHandle(handle);
            else
                _close(fd);
            DeleteFileW(Wide(candidate).c_str());
            return nullptr;
        }
        path = candidate;
        return stream;
    }
    error = "no free name for a temporary file";
    return nullptr;
}

bool SyncToDisk(std::FILE* stream) { return _commit(_fileno(stream)) == 0; }

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    error = LastError();
    return false;
}

void RemoveFile(const char* path) { DeleteFileW(Wide(path).c_str()); }

void RemoveEmptyFolder(const char* path) { RemoveDirectoryW(Wide(path).c_str()); }

void WatchInterrupts(std::atomic<int>* status) { interruptStatus.store(status); }

void ExitNow(int status) {
    // Like _exit: no destructors, no waiting for the workers.
    GiveBackConsole();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace quorvane::host
