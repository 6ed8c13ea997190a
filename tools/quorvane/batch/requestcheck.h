#pragma once
// Why the plug-in answers a text with the empty object, in words for the client that sent it.

#include <string>
#include <string_view>

namespace quorvane::host {

// Empty when `text` is a request (a JSON object whose first "Group" member is a text, parsed as the
// plug-in parses it); otherwise the reason, in the words of `InspectRequest` with the place where a
// text stops being JSON, for example "not JSON (byte 7: Invalid value.)". Any depth of nesting is fine:
// the parse needs no call stack per level.
std::string WhyNotARequest(std::string_view text);

}  // namespace quorvane::host
