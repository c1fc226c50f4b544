#pragma once
// Running a piece of start-up work on a thread of its own with a given stack size.
#include <cstddef>
#include <functional>

#include "common/result.hpp"

namespace ostrel {

inline constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;

// Starts fn on a new thread with the stack size and waits for it. The error is the system's, when
// the thread cannot be started; the value says whether fn returned normally (false: it panicked,
// and the panic was reported).
Result<bool> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& fn);

}  // namespace ostrel
