#pragma once
// `quorvane pack` and `quorvane unpack`: the six reference files between plain CSV and their
// enciphered form, with the configured key or one read from a file (never from the command line).

#include <string>

namespace quorvane::host {

// Both return the exit status and throw HostError with the message of a failure.
int RunPack(const std::string& plainFolder, const std::string& outFolder, const std::string& keyFile);
int RunUnpack(const std::string& folder, const std::string& outPlainFolder, const std::string& keyFile);

// The configured key, or the first line of `keyFile` (a leading "DataFileKey=" is dropped).
std::string ResolveKey(const std::string& keyFile);

}  // namespace quorvane::host
