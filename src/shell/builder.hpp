#pragma once
// Assembles the application: plug-ins, setup closure, command handler and window-event handler,
// then builds it from the configuration and runs its event loop. No Qt in this header.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/app.hpp"
#include "shell/command_reply.hpp"
#include "shell/plugin_router.hpp"

namespace ostrel::shell {

enum class WindowEvent { close_requested, destroyed };
enum class RunEvent { exit_requested, exit };

using SetupFn = std::function<Status(App&)>;
// Returns whether the call was handled; when it returns false it has not touched the reply and
// the shell answers with its own "not found".
using CommandHandler = std::function<bool(App&, const std::string& name, const Json& args, const CommandReply& reply)>;
// The longest argument text (JSON) that a call of this name may bring; longer calls are refused
// before their arguments are read.
using ArgumentLimit = std::function<std::size_t(const std::string& name)>;
using WindowEventHandler = std::function<void(WindowHandle&, WindowEvent)>;
using RunEventHandler = std::function<void(App&, RunEvent)>;
// Serves "plugin:<module>|<command>" calls; made once the application exists.
using PluginRouterFactory = std::function<Result<std::shared_ptr<PluginRouter>>(App&)>;

class Application {
 public:
  virtual ~Application() = default;
  virtual App& app() = 0;
  // Creates the window "main", calls the setup closure once the loop is ready, runs the loop.
  // Returns the process's exit status.
  virtual int run(RunEventHandler on_run_event) = 0;
};

struct Built {
  std::unique_ptr<Application> application;  // null when the build ended the start
  int exit_status = 0;                       // meaningful when application is null
};

class Builder {
 public:
  // Qt keeps references to argc and argv for the life of the process.
  Builder(int& argc, char** argv);
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  template <class P>
  Builder& plugin(std::shared_ptr<P> p) {
    plugins_.push_back([p](App& app) { return app.add_plugin(p); });
    return *this;
  }
  Builder& setup(SetupFn fn);
  Builder& invoke_handler(CommandHandler handler);
  // Without one, every call's arguments are limited to kMaxJsonBytes.
  Builder& argument_limit(ArgumentLimit limit);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& plugin_router(PluginRouterFactory factory);

  // Creates the application and sets up the plug-ins in the order registered. A plug-in may end
  // the start here (a second instance does, with status 0): then `application` is null.
  Result<Built> build(AppConfig config);

 private:
  int& argc_;
  char** argv_;
  std::vector<std::function<Status(App&)>> plugins_;
  SetupFn setup_;
  CommandHandler invoke_handler_;
  ArgumentLimit argument_limit_;
  std::vector<WindowEventHandler> window_handlers_;
  PluginRouterFactory router_factory_;
};

}  // namespace ostrel::shell
