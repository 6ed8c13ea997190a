#pragma once
// Ctrl-C and termination: the run stops where it is, every output not yet in place is removed with the
// folders made for them, standard error says what had been written, and the exit status is 130 (SIGINT)
// or 143 (SIGTERM). Thread-safe; the temporaries are registered by OutputFile, the folders by OutputFolder.

#include <string>

namespace quorvane::host::interruption {

// Installs the handlers; a command calls it before it makes its first output.
void Watch();
// 0 until an interruption arrives, then its exit status.
int Status();

void AddTemporary(const std::string& path);
void DropTemporary(const std::string& path);
// A folder made for outputs, registered after the folder above it.
void AddFolder(const std::string& path);
void DropFolder(const std::string& path);

// Call when Status() is not 0: removes every registered temporary, then every registered folder that
// is left empty, the innermost first, prints
// "quorvane: interrupted: <account>" and ends the process with Status().
[[noreturn]] void Stop(const std::string& account);

}  // namespace quorvane::host::interruption
