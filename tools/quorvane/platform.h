#pragma once
// The few things the host needs from the operating system, one source file per platform.

#include <cstdio>
#include <memory>
#include <string>

namespace quorvane::host {

// A loaded dynamic library; unloaded when destroyed.
class DynamicLibrary {
public:
    virtual ~DynamicLibrary() = default;
    // Address of an exported symbol; null when absent.
    virtual void* Symbol(const char* name) const = 0;
};

// Null when the library cannot be loaded; `error` then says why.
std::unique_ptr<DynamicLibrary> OpenDynamicLibrary(const std::string& path, std::string& error);

// File name of the plug-in on this platform.
const char* PluginFileName();

// Folder of the running executable with a trailing separator; empty when unknown.
std::string ExecutableDirectory();

// The separator the data folder text must end with.
char PathSeparator();

bool IsTerminal(std::FILE* stream);

}  // namespace quorvane::host
