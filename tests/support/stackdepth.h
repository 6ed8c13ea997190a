#pragma once
// Runs work on a thread of a small stack of its own and measures how much of that stack it used.

#include <cstddef>
#include <functional>

namespace quorvane::testing {

// Runs `work` on a new thread whose stack is `stackSize` bytes with a page of no access below it, so
// that an overflow faults instead of writing past the stack; returns the most bytes of stack that
// `work` used below its caller's frame. POSIX threads only.
size_t StackUsedOnThread(size_t stackSize, const std::function<void()>& work);

}  // namespace quorvane::testing
