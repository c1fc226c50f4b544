/*
 * Configures the shell builder (plug-ins, setup closure, command handler, argument limit,
 * window-event handler and plug-in router), then builds the generated configuration on its own 8
 * MiB-stack thread, then builds and runs the application. reply_channel adapts dispatcher results
 * to shell replies. fatal routes start-up failures through the panic reporter and returns the
 * panic exit status. The builder must be fully configured and the configuration present before
 * builder.build is called.
 */
#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "app/config_thread.hpp"
#include "app/setup.hpp"
#include "app/window_handlers.hpp"
#include "commands/dispatcher.hpp"
#include "common/panic.hpp"
#include "shell/builder.hpp"
#include "shell/deep_link.hpp"
#include "shell/opener_plugin.hpp"
#include "shell/permission_table.hpp"
#include "shell/plugin_commands.hpp"
#include "shell/single_instance.hpp"

namespace ostrel {
namespace {

// The shell's reply channel as the dispatcher's.
ReplyChannel reply_channel(const shell::CommandReply& reply) {
  // The reply is captured by value, so the channel stays usable after the handler returns. Errors
  // reject the reply, JSON values resolve as JSON, and any other value is taken as Bytes.
  return [reply](Result<CommandValue> result) {
    if (!result) {
      reply.reject(result.error());
    } else if (auto* json = std::get_if<Json>(&*result)) {
      reply.resolve(*json);
    } else {
      reply.resolve_bytes(std::get<Bytes>(*result));
    }
  };
}

Status setup_closure(shell::App& app) {
  auto status = setup_app(app);
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: end-to-end tests check what a panic after start-up leaves behind.
  if (const char* where = std::getenv("OSTREL_TEST_PANIC"); status && where != nullptr) {
    // Runs only when setup succeeded. "pool" throws from a task on a pool thread, and "main"
    // throws out of the setup closure itself.
    if (std::string_view(where) == "pool")
      app.run_async([] { throw std::runtime_error("test panic on a pool thread"); });
    if (std::string_view(where) == "main") throw std::runtime_error("test panic on the main thread");
  }
#endif
  return status;
}

int fatal(const std::string& message) {
  panic::report(panic::Info{"run", message});
  return kPanicExitStatus;
}

}  // namespace

int run(int argc, char** argv) {
  static int qt_argc = argc;  // Qt keeps a reference for the life of the process

  shell::Builder builder(qt_argc, argv);
  builder.plugin(std::make_shared<shell::SingleInstancePlugin>(on_second_instance));

  // Its schemes come from the configuration when it is set up.
  builder.plugin(std::make_shared<shell::DeepLinkPlugin>());
  builder.plugin(std::make_shared<shell::OpenerPlugin>(true));
  builder.setup(setup_closure);
  builder.invoke_handler(
      [](shell::App& app, const std::string& name, const Json& args, const shell::CommandReply& reply) {
        return invoke_handler(app, name, args, reply_channel(reply));
      });
  builder.argument_limit(max_argument_bytes);
  builder.on_window_event(on_window_event_handler);
  // Loads the permission table while the application is being built. A load failure becomes an
  // error carrying the table's own reason after a fixed prefix.
  builder.plugin_router([](shell::App& app) -> Result<std::shared_ptr<shell::PluginRouter>> {
    auto table = shell::PermissionTable::load();
    if (!table) return make_error("cannot resolve the permission sets: " + table.error());
    return std::shared_ptr<shell::PluginRouter>(
        std::make_shared<shell::PluginCommands>(app, std::move(*table), shell::PluginCommands::Hooks{}));
  });

  std::optional<shell::AppConfig> config;
  // config is captured by reference; this is sound because run_on_thread_with_stack joins the
  // thread before it returns.
  auto started = run_on_thread_with_stack(kConfigThreadStack, [&] { config = shell::build_app_config(); });
  if (!started) return fatal("unable to create thread with 8MiB stack: " + started.error());
  // false means the guard caught and reported a panic. This path prints its own line and exits
  // with the panic status without reading config.
  if (!*started) {
    std::fprintf(stderr, "the generated configuration panicked during its creation\n");
    std::fflush(stderr);
    return kPanicExitStatus;
  }

  // Only reached after fn returned normally, so config holds a value here.
  auto built = builder.build(std::move(*config));
  if (!built) return fatal("error while building the application: " + built.error());
  // When the build yields no application, its exit status is returned and no event loop runs.
  if (!built->application) return built->exit_status;
  return built->application->run(on_run_event);
}

}  // namespace ostrel
