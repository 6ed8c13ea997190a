#pragma once
// `quorvane pack` and `quorvane unpack`: the six reference files between plain CSV and their
// enciphered form, with the key of the key rule (datakey.h); a key is never taken from the command line.
// The six files are put in place together, after all of them were written.

#include <string>

namespace quorvane::host {

struct CopyOptions {
    std::string from;
    std::string to;
    std::string keyFile;
    std::string library;  // whose quorvane.ini holds the key; empty: the default plug-in
};

// Both return the exit status and throw HostError with the message of a failure.
int RunPack(const CopyOptions& options);
int RunUnpack(const CopyOptions& options);

}  // namespace quorvane::host
