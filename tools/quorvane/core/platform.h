#pragma once
// The few things the host needs from the operating system, one source file per platform.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::host {

// Called first in main. Standard input and output then carry bytes as they are: on Windows no
// line-end translation, and a console shows the UTF-8 the host writes (every text the host handles is
// UTF-8 there: its manifest asks Windows for the UTF-8 code page). Until WatchInterrupts, Ctrl-C ends
// the process with 130, as SIGINT does on Linux.
void PrepareProcess();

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

// A terminal or a console: somewhere a person reads (not a file, a pipe or a device such as NUL).
bool IsTerminal(std::FILE* stream);

// What makes two names one regular file (device and inode, volume and file index), whatever the names.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
};
// None when it is no regular file (absent, a folder, a device, a pipe, a console) or cannot be asked.
std::optional<FileIdentity> RegularFileIdentity(const std::string& path);
std::optional<FileIdentity> RegularFileIdentity(std::FILE* stream);

// A new, empty file beside `target` (same folder, so that it can be renamed over it), open for
// writing with the permissions `target` has or a new file would get. Null with `error` set when it
// cannot be made; `path` receives its name.
std::FILE* CreateFileBeside(const std::string& target, std::string& path, std::string& error);
// Pushes what was written to `stream` (already flushed) to the disk, so a rename cannot expose a
// file the disk holds only part of.
bool SyncToDisk(std::FILE* stream);
// Puts `from` in the place of `to` in one step, replacing what `to` was. False with `error` set.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error);
// Safe to call from the interruption path: removes the name even while the file is still open.
void RemoveFile(const char* path);
// Removes `path` when it is an empty folder; a folder that holds anything, and what is no folder, stay.
void RemoveEmptyFolder(const char* path);

// From then on SIGINT and SIGTERM (on Windows: Ctrl-C, and Ctrl-Break or closing the console) only
// store 130 or 143 in `status`; the run looks at it and stops itself.
void WatchInterrupts(std::atomic<int>* status);
// Ends the process at once with `status`, whatever the other threads are doing.
[[noreturn]] void ExitNow(int status);

}  // namespace quorvane::host
