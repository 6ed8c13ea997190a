#pragma once
// A library loaded at run time and its symbols by name (LoadLibrary on Windows, dlopen elsewhere).
// Kept apart from the plug-in's own declarations, whose GetVersion the Windows headers also declare.

#include <string>

namespace hostcheck {

class DynamicLibrary {
public:
    // Throws std::runtime_error when the library cannot be loaded.
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Throws std::runtime_error when the library exports no such name.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace hostcheck
