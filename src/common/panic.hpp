#pragma once
// "Panics": an exception that escapes a command body, a handler, a thread's entry or a pool task.
// One helper catches it at each boundary and runs the hook chain once.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// The exit status of a process that a panic, or a fatal failure at start, ends.
inline constexpr int kPanicExitStatus = 101;

}  // namespace ostrel

namespace ostrel::panic {

struct Info {
  std::string location;           // where it happened, e.g. "command screen_start"
  std::string message;            // what() of the exception
  std::string to_string() const;  // "panicked at <location>:\n<message>"
};

using Hook = std::function<void(const Info&)>;

// The default hook writes the panic to standard error.
Hook take_hook();
void set_hook(Hook hook);
void report(const Info& info);

// Runs fn; an escaping exception is reported and false is returned.
template <class Fn>
bool guard(std::string_view location, Fn&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    report(Info{std::string(location), e.what()});
  } catch (...) {
    report(Info{std::string(location), "unknown exception"});
  }
  return false;
}

}  // namespace ostrel::panic
