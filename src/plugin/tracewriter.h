#pragma once
// Writes an explanation's steps as the response's "Trace" member.

#include "model/trace.h"
#include "plugin/responsesink.h"

namespace quorvane {

// `"Trace":[...]`, one object per step in the order the steps were taken.
void WriteTrace(JsonWriter& writer, const Trace& trace);

}  // namespace quorvane
