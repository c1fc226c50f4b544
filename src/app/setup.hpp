#pragma once
// The setup closure: runs once on the main thread after the window "main" exists.
#include "common/panic.hpp"
#include "shell/app.hpp"

namespace ostrel {

// Log plug-in, panic hook, start line, updater plug-in, platform services and managed states, in
// that order.
Status setup_app(shell::App& app);

// Installs log_panic_hook in front of the hook installed now.
void install_log_panic_hook();

}  // namespace ostrel
