#pragma once
// One grouping request: parse, dispatch to the mode, write the response into the caller's buffer.

#include <cstdint>
#include <vector>

#include "model/trace.h"
#include "plugin/moderegistry.h"

namespace quorvane {

// 0 when `buffer` is null or `capacity` is below 256; otherwise the response sink's result.
int32_t ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity);

// The same response with the steps of its grouping as a last member, "Trace" (model/trace.h), on the
// same buffer terms; what is no request is answered `{}` as ProcessRequest answers it. `origins` are
// the trigger table origins of the reference data the modes use.
int32_t ExplainRequest(const ModeRegistry& registry, const std::vector<TriggerOrigin>& origins, const char* request,
                       char* buffer, uint64_t capacity);

}  // namespace quorvane
