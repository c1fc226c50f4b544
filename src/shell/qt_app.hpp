#pragma once
// The application on Qt: owns the QApplication, the web profile, the window "main" and the
// bridge, and implements App (the handle command bodies get).
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <vector>

#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/plugin_router.hpp"

class QApplication;
class QWebEngineProfile;

namespace ostrel::shell {

class Bridge;
class MainWindow;
class WebPage;

class QtApp final : public App, public Application {
 public:
  QtApp(int& argc, char** argv, AppConfig config);
  ~QtApp() override;

  // App
  StateRegistry& states() override { return states_; }
  std::string version() const override { return config_.version; }
  void emit_event(const std::string& name, const Json& payload) override;
  Status open_url(const std::string& url) override;
  Status open_path(const std::filesystem::path& path) override;
  Status reveal_path(const std::filesystem::path& path) override;
  void run_async(std::function<void()> task) override;
  WindowHandle* window(std::string_view label) override;
  const AppConfig& config() const override { return config_; }
  std::vector<std::string> arguments() const override;
  StateRegistry& plugins() override { return plugins_; }
  void exit(int status) override;

  // Application
  App& app() override { return *this; }
  int run(RunEventHandler on_run_event) override;

  void set_setup(SetupFn fn) { setup_ = std::move(fn); }
  void set_invoke_handler(CommandHandler fn) { invoke_handler_ = std::move(fn); }
  void set_argument_limit(ArgumentLimit limit);
  void set_window_handlers(std::vector<WindowEventHandler> handlers) { window_handlers_ = std::move(handlers); }
  void set_plugin_router(std::shared_ptr<PluginRouter> router);
  // Set when a plug-in ended the start during the build.
  std::optional<int> early_exit() const { return early_exit_; }

 protected:
  Status install_plugin(std::shared_ptr<Plugin> plugin) override;

 private:
  void create_main_window();
  void run_setup();
  QString host_script() const;

  AppConfig config_;
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QObject> root_;  // parent of the profile and the bridge
  StateRegistry states_;
  StateRegistry plugins_;
  std::vector<std::shared_ptr<Plugin>> plugin_order_;
  SetupFn setup_;
  CommandHandler invoke_handler_;
  std::vector<WindowEventHandler> window_handlers_;
  QThreadPool pool_;
  Bridge* bridge_ = nullptr;
  std::shared_ptr<PluginRouter> router_;  // the bridge's, also for addresses the page navigates to
  QWebEngineProfile* profile_ = nullptr;
  WebPage* page_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  bool loop_running_ = false;
  std::optional<int> early_exit_;
};

}  // namespace ostrel::shell
