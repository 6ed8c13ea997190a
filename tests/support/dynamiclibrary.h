#pragma once
// A library loaded at run time and its symbols by name (LoadLibrary on Windows, dlopen elsewhere).
// Kept apart from the plug-in's own declarations, whose GetVersion the Windows headers also declare.

#include <string>

namespace quorvane::testing {

class DynamicLibrary {
public:
    // Throws std::runtime_error, with the loader's reason where it gives one, when loading fails.
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Null when the library exports no such name.
    void* Find(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace quorvane::testing
