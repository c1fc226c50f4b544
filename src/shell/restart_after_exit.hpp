#pragma once
// Starts a program once this process is on its way out, after the event loop and the single-
// instance lock are gone, so the new instance does not hand itself over to this one.
#include <string>
#include <vector>

namespace ostrel::shell {

// `argv[0]` is the program to start. A later call replaces the earlier program.
void restart_after_exit(std::vector<std::string> argv);

}  // namespace ostrel::shell
