/*
 * Collects closures in the builder and hands them to a QtApp in build. build applies the setup,
 * command handler, argument limit and window handlers, then adds each plug-in in registration
 * order, then asks the router factory for a router.
 */
#include "shell/builder.hpp"

#include "shell/qt_app.hpp"

namespace ostrel::shell {

Builder::Builder(int& argc, char** argv) : argc_(argc), argv_(argv) {}
Builder::~Builder() = default;

Builder& Builder::setup(SetupFn fn) {
  setup_ = std::move(fn);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::argument_limit(ArgumentLimit limit) {
  argument_limit_ = std::move(limit);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_handlers_.push_back(std::move(handler));
  return *this;
}

Builder& Builder::plugin_router(PluginRouterFactory factory) {
  router_factory_ = std::move(factory);
  return *this;
}

Result<Built> Builder::build(AppConfig config) {
  // The stored closures are moved into the application, so the builder holds none of them
  // afterwards.
  auto app = std::make_unique<QtApp>(argc_, argv_, std::move(config));
  app->set_setup(std::move(setup_));
  app->set_invoke_handler(std::move(invoke_handler_));
  app->set_argument_limit(std::move(argument_limit_));
  app->set_window_handlers(std::move(window_handlers_));
  // The first plug-in that fails ends the build with its error, and the plug-ins after it are
  // never added.
  for (auto& add : plugins_) {
    auto status = add(*app);
    if (!status) return make_error(status.error());
    // A plug-in ended the start (a second instance handed its arguments over).
    if (auto status_code = app->early_exit()) return Built{nullptr, *status_code};
  }
  // The factory runs only after every plug-in has been added, so it receives the application with
  // all of them in place.
  if (router_factory_) {
    auto router = router_factory_(*app);
    if (!router) return make_error(router.error());
    app->set_plugin_router(std::move(*router));
  }
  return Built{std::move(app), 0};
}

}  // namespace ostrel::shell
