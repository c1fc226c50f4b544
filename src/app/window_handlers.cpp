#include "app/window_handlers.hpp"

#include "app/capture_stop.hpp"
#include "auth/secret_store.hpp"

namespace ostrel {

void on_window_event_handler(shell::WindowHandle& window, shell::WindowEvent event) {
  switch (event) {
    case shell::WindowEvent::close_requested:
    case shell::WindowEvent::destroyed:
      stop_running_capture(window.app());
      break;
  }
}

void on_run_event(shell::App& app, shell::RunEvent event) {
  switch (event) {
    case shell::RunEvent::exit_requested:
      stop_running_capture(app);
      break;
    case shell::RunEvent::exit:
      stop_running_capture(app);
      // The pool is waited for at exit: a keyring call still waiting for the user to unlock must
      // give up rather than hold the exit.
      if (auto secrets = app.states().get<auth::SecretStore>()) secrets->cancel_waits();
      break;
  }
}

void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
  shell::WindowHandle* window = app.window("main");
  if (window == nullptr) return;
  window->unminimize();
  window->show();
  window->set_focus();
}

}  // namespace ostrel
