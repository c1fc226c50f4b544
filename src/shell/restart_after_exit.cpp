#include "shell/restart_after_exit.hpp"

#include <spawn.h>

#include <cstdlib>
#include <mutex>

extern char** environ;

namespace ostrel::shell {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_argv;

void spawn_pending() {
  std::lock_guard lock(g_mutex);
  if (g_argv.empty()) return;
  std::vector<char*> argv;
  for (auto& a : g_argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Nothing is left to report to at this point: a failed start leaves the user to start it again.
  (void)::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

}  // namespace

void restart_after_exit(std::vector<std::string> argv) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(spawn_pending); });
  std::lock_guard lock(g_mutex);
  g_argv = std::move(argv);
}

}  // namespace ostrel::shell
