#include "shell/system_opener.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "common/os_error.hpp"

extern char** environ;

namespace ostrel::shell {
namespace {

using namespace std::chrono_literals;

std::string opener_program() {
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: end-to-end tests record what would be opened instead of starting a browser.
  if (const char* v = std::getenv("OSTREL_TEST_OPENER"); v != nullptr && *v == '/') return v;
#endif
  return "xdg-open";
}

// Reaps an opener that outlived the wait (xdg-open may run the handler in the foreground).
void reap_later(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the child stays a zombie until the application exits.
  }
}

// The opener's wait status, or nullopt while it still runs at the deadline. A child that someone
// else reaped (SIGCHLD ignored) counts as a clean exit: nothing says otherwise.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Through syscall(): glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
  const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<int> result;
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      result = status;
      break;
    }
    if (got < 0 && errno != EINTR) {
      result = 0;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    if (watch >= 0) {
      pollfd readable{watch, POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, 20ms));
    }
  }
  if (watch >= 0) ::close(watch);
  return result;
}

Status run_opener(const std::string& target) {
  // A leading "-" would read as an option of the opener.
  if (target.empty() || target.front() == '-')
    return make_error("cannot open \"" + target + "\": not an address or absolute path");
  std::string program = opener_program();
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The handler starts with plain signal settings, whatever the engine changed in this process.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return make_error("cannot open " + target + ": " + os_error_text(spawned));

  const auto status = wait_for_exit(pid, kOpenerWait);
  if (!status) {
    reap_later(pid);
    return ok_status();
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return ok_status();
  if (WIFEXITED(*status)) {
    return make_error("cannot open " + target + ": " + program + " exited with status " +
                      std::to_string(WEXITSTATUS(*status)));
  }
  return make_error("cannot open " + target + ": " + program + " was ended by signal " +
                    std::to_string(WTERMSIG(*status)));
}

}  // namespace

Status open_with_system(const std::string& target) { return run_opener(target); }

Status open_path_with_system(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return make_error("cannot open " + path.string() + ": " + ec.message());
  return run_opener(absolute.string());
}

Status reveal_with_system(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return make_error("cannot reveal " + path.string() + ": " + ec.message());
  return run_opener(absolute.parent_path().string());
}

}  // namespace ostrel::shell
