#pragma once
// The data-entry page served at /, built into the binary from the files of web/.

#include <string_view>

namespace quorvane::host {

// One self-contained HTML document: its style and script are inline, it loads nothing else.
std::string_view WebPage();

}  // namespace quorvane::host
