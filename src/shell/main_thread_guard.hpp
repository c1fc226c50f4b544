#pragma once
// Entry points on the main thread (Qt event handlers and slots): a panic is reported through the
// hook chain and then ends the process with status 101, as a panic on the main thread does.
#include <string_view>

#include "common/panic.hpp"

namespace ostrel::shell {

// Ends the event loop with kPanicExitStatus (or the process, when no loop runs).
void end_after_main_thread_panic();

template <class Fn>
bool guard_main(std::string_view location, Fn&& fn) noexcept {
  if (panic::guard(location, std::forward<Fn>(fn))) return true;
  end_after_main_thread_panic();
  return false;
}

}  // namespace ostrel::shell
