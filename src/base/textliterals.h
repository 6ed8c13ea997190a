#pragma once
// The `sv` literals, for comparing an item's text with a fixed one:
//
//   if (episode.Item(item::DISMETH) == "4"sv) ...
//
// A comparison with a view is inline, where one with a C string goes through the library's
// out-of-line compare. Nothing but names: safe from any thread.

#include <string_view>

namespace quorvane {

using namespace std::string_view_literals;

}  // namespace quorvane
