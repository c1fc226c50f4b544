#pragma once
// The shell's application as the host's own code sees it: the AppHandle of the command bodies,
// plus window lookup by label, plug-ins looked up by type, and the configuration. No Qt here.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_handle.hpp"
#include "common/state_registry.hpp"
#include "shell/app_config.hpp"

namespace ostrel::shell {

class App;

// A window of the application (there is one, "main").
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual const std::string& label() const = 0;
  virtual App& app() = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void set_focus() = 0;
};

// A shell plug-in. Plug-ins registered with the builder are set up while the application is
// built (before any window exists); plug-ins added later are set up when added.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  virtual Status setup(App& app) = 0;
  // Script for the main world of the window "main", run at document creation on the page's own
  // origin only. Empty: none.
  virtual std::string page_script() const { return {}; }
};

class App : public AppHandle {
 public:
  // nullptr when no window has that label (before the event loop runs, or after it closed).
  virtual WindowHandle* window(std::string_view label) = 0;
  virtual const AppConfig& config() const = 0;
  // The process's command-line arguments, the program's path first.
  virtual std::vector<std::string> arguments() const = 0;
  // Plug-ins by type, registered as they are added.
  virtual StateRegistry& plugins() = 0;
  // Ends the event loop with this status; before the loop runs, ends the build with it.
  virtual void exit(int status) = 0;

  template <class P>
  Status add_plugin(std::shared_ptr<P> plugin) {
    if (!plugins().manage<P>(plugin))
      return make_error(std::string("plug-in ") + std::string(plugin->name()) + " is already registered");
    return install_plugin(plugin);
  }

 protected:
  virtual Status install_plugin(std::shared_ptr<Plugin> plugin) = 0;
};

}  // namespace ostrel::shell
