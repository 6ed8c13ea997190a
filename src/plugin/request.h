#pragma once
// One grouping request: parse, dispatch to the mode, write the response into the caller's buffer.

#include <cstdint>

#include "plugin/moderegistry.h"

namespace quorvane {

// 0 when `buffer` is null or `capacity` is below 256; otherwise the response sink's result.
int32_t ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity);

}  // namespace quorvane
