#pragma once
// Independent groupers: each a Processor of its own, on its own folder and key, so that a host can
// hold several classifications at once and depend on no process-wide state. A grouper shares
// nothing mutable with another or with the process-wide instance; it lives until the host closes it.

#include <memory>
#include <string>

#include "plugin/processor.h"

namespace quorvane {

// Loads and prepares a grouper on `folder` (with or without its trailing separator), deciphering
// with `key`, or with the deployment key when `key` is null. Null when it does not prepare, with
// `failure` saying why: the load error's text when the load throws one, otherwise what was missing
// or did not prepare. The key never appears in `failure`. Other throws (out of memory) are the
// caller's to catch.
std::unique_ptr<Processor> OpenGrouper(const char* folder, const char* key, std::string& failure);

}  // namespace quorvane
