#pragma once
// The shell's own commands that the page reaches as "plugin:<module>|<command>": window, app,
// event, opener and deep-link. Every call is checked against the permission table before it runs;
// modules served elsewhere (the updater) are handed on after the same check.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/app.hpp"
#include "shell/permission_table.hpp"
#include "shell/plugin_router.hpp"

class QWindow;

namespace ostrel::shell {

class PluginCommands : public PluginRouter {
 public:
  // Both default to the application's own window and deep-link plug-in.
  struct Hooks {
    // The native window behind a label; nullptr when there is none.
    std::function<QWindow*(const std::string& label)> window;
    // The deep-link plug-in's current links (a list of URL texts) or null.
    std::function<Json()> deep_link_current;
  };

  PluginCommands(App& app, PermissionTable table, Hooks hooks = {});

  // Calls of "plugin:<module>|..." that another part of the shell serves (after the check here).
  void serve_module(const std::string& module, std::shared_ptr<PluginRouter> router);

  void handle(const CallOrigin& origin, const std::string& key, const Json& args, PluginReply reply) override;

 private:
  using Command = std::function<Result<Json>(const Json& args)>;
  using WindowCommand = std::function<Result<Json>(QWindow& window, const Json& args)>;
  // Answers later, from the pool: for bodies that wait (the system opener).
  using AsyncCommand = std::function<void(const Json& args, PluginReply reply)>;

  void add(const std::string& key, Command command);
  void add_async(const std::string& key, AsyncCommand command);
  // name: the part after "plugin:window|".
  void add_window(const std::string& name, WindowCommand body);
  void add_window_commands();
  void add_app_commands();
  void add_event_commands();
  void add_opener_commands();

  App& app_;
  PermissionTable table_;
  Hooks hooks_;
  std::map<std::string, Command> commands_;
  std::map<std::string, AsyncCommand> async_commands_;
  std::map<std::string, std::shared_ptr<PluginRouter>> modules_;
  std::uint64_t next_listener_id_ = 1;
};

}  // namespace ostrel::shell
