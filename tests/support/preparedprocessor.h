#pragma once
// One Processor prepared on the sample data, shared by the tests that group whole requests.

#include <string>
#include <string_view>

#include "plugin/processor.h"

namespace quorvane::testing {

Processor& PreparedProcessor();

// The whole response text, grown until it fits.
std::string Group(Processor& processor, std::string_view request);
// The same with the grouping's "Trace".
std::string Explain(Processor& processor, std::string_view request);

}  // namespace quorvane::testing
