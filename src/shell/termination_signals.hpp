#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a service manager, Ctrl+C) end the event loop normally,
// so that the exit handlers run (a running capture is stopped) instead of the process dying.
class QObject;

namespace ostrel::shell {

// Call once, on the main thread, before the event loop runs.
void quit_on_termination_signals(QObject* parent);

}  // namespace ostrel::shell
