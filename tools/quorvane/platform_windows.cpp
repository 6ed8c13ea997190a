#include "quorvane/platform.h"

#include <windows.h>

#include <io.h>

#include <cstdio>

namespace quorvane::host {
namespace {

class WindowsLibrary final : public DynamicLibrary {
public:
    explicit WindowsLibrary(HMODULE module) : module_(module) {}
    ~WindowsLibrary() override { FreeLibrary(module_); }
    WindowsLibrary(const WindowsLibrary&) = delete;
    WindowsLibrary& operator=(const WindowsLibrary&) = delete;

    void* Symbol(const char* name) const override {
        return reinterpret_cast<void*>(GetProcAddress(module_, name));
    }

private:
    HMODULE module_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> OpenDynamicLibrary(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = "error " + std::to_string(GetLastError());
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

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace quorvane::host
