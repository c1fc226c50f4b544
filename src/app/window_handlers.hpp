#pragma once
// The window-event handler, the run-event handler and the second-instance callback that the
// start-up registers with the shell.
#include <string>
#include <vector>

#include "shell/builder.hpp"

namespace ostrel {

// Close requested or destroyed: stops a running capture; the close itself goes on.
void on_window_event_handler(shell::WindowHandle& window, shell::WindowEvent event);

// Exit requested or exit: stops a running capture; an exit is never refused. At exit, a keyring
// call that waits for the user gives up.
void on_run_event(shell::App& app, shell::RunEvent event);

// A later start of the program: brings the window "main" to the front. (The deep-link plug-in has
// already looked at the arguments; the working directory is not used.)
void on_second_instance(shell::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace ostrel
