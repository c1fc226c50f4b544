/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call to QCoreApplication::quit by way of a self-pipe:
 * the handler writes one byte, and a notifier on the read end, run by the event loop, drains the
 * pipe and quits.
 */
#include "shell/termination_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace ostrel::shell {
namespace {

// Both ends stay -1 until set up; once the read end is set, later calls return at once.
int g_signal_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void on_signal(int signal_number) {
  // Restored after the write, so the interrupted code still sees its own errno.
  const int saved = errno;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] auto ignored = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void quit_on_termination_signals(QObject* parent) {
  if (g_signal_pipe[0] != -1) return;
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char buffer[16];
    while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

}  // namespace ostrel::shell
