#pragma once
// The schema: every registered mode with its fields and their attributes.

#include <cstdint>

#include "plugin/moderegistry.h"

namespace quorvane {

int32_t WriteSchema(const ModeRegistry& registry, char* buffer, uint64_t capacity);

}  // namespace quorvane
