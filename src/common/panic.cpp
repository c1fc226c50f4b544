/*
 * Keeps one process-wide panic hook behind a mutex; it starts as, and falls back to, a writer to
 * standard error. report copies the hook under the lock and calls it outside, so a hook may call
 * set_hook without deadlock.
 */
#include "common/panic.hpp"

#include <cstdio>
#include <mutex>

namespace ostrel::panic {
namespace {

void default_hook(const Info& info) {
  std::fprintf(stderr, "%s\n", info.to_string().c_str());
  std::fflush(stderr);
}

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
Hook& hook_slot() {
  static Hook h = default_hook;
  return h;
}

}  // namespace

std::string Info::to_string() const { return "panicked at " + location + ":\n" + message; }

Hook take_hook() {
  std::lock_guard lock(hook_mutex());
  Hook h = std::move(hook_slot());
  hook_slot() = default_hook;
  // The stored hook is checked because an empty one can't be called; the caller always gets
  // something callable.
  return h ? h : Hook(default_hook);
}

void set_hook(Hook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = hook ? std::move(hook) : Hook(default_hook);
}

void report(const Info& info) {
  Hook h;
  {
    std::lock_guard lock(hook_mutex());
    h = hook_slot();
  }
  try {
    h(info);
  } catch (...) {
    // A hook that throws still leaves the panic reported once, by the default writer.
    default_hook(info);
  }
}

}  // namespace ostrel::panic
