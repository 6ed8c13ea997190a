#pragma once
// A thread with a small stack of a given size, as hosts' pool threads may have.

#include <cstddef>
#include <functional>

namespace hostcheck {

// Runs `work` on a new thread whose stack is `bytes` long and waits for it; a stack overflow ends the
// program. Throws std::runtime_error when the thread cannot be made.
void RunOnSmallStack(size_t bytes, const std::function<void()>& work);

}  // namespace hostcheck
