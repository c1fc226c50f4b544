/*
 * Sets up the application once it exists. The log plug-in comes first, then the logging panic
 * hook, a start line, the updater plug-in, and finally the platform services registered as managed
 * states. A failing plug-in returns its status at once and leaves the later steps undone.
 * install_log_panic_hook chains a logging step in front of whatever panic hook was installed
 * before.
 */
#include "app/setup.hpp"

#include <fmt/format.h>

#include "auth/secret_store.hpp"
#include "capture/backend/x11/x11_capture_platform.hpp"
#include "common/app_paths.hpp"
#include "common/log.hpp"
#include "preferences/preferences.hpp"
#include "screen_share/screen_share_state.hpp"
#include "shell/log_plugin_qt.hpp"
#include "shell/update_plugin_qt.hpp"

namespace ostrel {

void install_log_panic_hook() {
  panic::Hook previous = panic::take_hook();
  // The earlier hook is moved into the closure and called after the log line, so the earlier
  // reporting still happens.
  panic::set_hook([previous = std::move(previous)](const panic::Info& info) {
    if (log::enabled(log::Level::error)) log::error("app_lib::logs", "panic: " + info.to_string());
    previous(info);
  });
}

Status setup_app(shell::App& app) {
  auto log_dir = AppPaths::log_dir();
  if (!log_dir) return make_error("cannot find the log folder: " + log_dir.error());
  shell::LogSettings log_settings;
  log_settings.folder = *log_dir;
  if (auto status = app.add_plugin(std::make_shared<shell::LogPlugin>(std::move(log_settings))); !status) {
    return status;
  }

  // Installed only once the log plug-in has been added.
  install_log_panic_hook();

  if (log::enabled(log::Level::info)) log::info("app_lib", fmt::format("Ostrel {} を起動しました", app.version()));

  if (auto status = app.add_plugin(std::make_shared<shell::UpdaterPlugin>(app.config().updater())); !status) {
    return status;
  }

  // The platform services, made once and handed to the commands and states that use them.
  auto capture_platform = capture::default_capture_platform();
  // Registered before capture_platform is moved into the screen-share state two lines below, so
  // this registration and that state start from the same platform.
  app.states().manage(capture_platform);
  app.states().manage(std::shared_ptr<auth::SecretStore>(auth::make_platform_secret_store()));
  app.states().manage(screen_share::load_screen_share_state(std::move(capture_platform)));
  app.states().manage(load_preferences_state());
  return ok_status();
}

}  // namespace ostrel
