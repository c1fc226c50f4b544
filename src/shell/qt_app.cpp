#include "shell/qt_app.hpp"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "common/log.hpp"
#include "common/panic.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge.hpp"
#include "shell/engine_flags.hpp"
#include "shell/file_manager.hpp"
#include "shell/main_thread_guard.hpp"
#include "shell/main_window.hpp"
#include "shell/opener_plugin.hpp"
#include "shell/system_opener.hpp"
#include "shell/termination_signals.hpp"
#include "shell/web_page.hpp"
#include "shell/web_permissions.hpp"

namespace ostrel::shell {
namespace {
constexpr int kMinPoolThreads = 4;
}  // namespace

QtApp::QtApp(int& argc, char** argv, AppConfig config) : config_(std::move(config)) {
  // The engine reads its flags when it starts, after this.
  const QByteArray flags = qgetenv(kEngineFlagsVariable);
  qputenv(kEngineFlagsVariable, QByteArray::fromStdString(with_engine_flag(
                                    std::string_view(flags.constData(), flags.size()), kIgnoreGpuBlocklist)));
  register_asset_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The identifier as the application name puts Qt's own folders (the web profile's included)
  // under ours: $XDG_DATA_HOME/us.tamsor.desktop, $XDG_CACHE_HOME/us.tamsor.desktop.
  QCoreApplication::setApplicationName(QString::fromStdString(config_.identifier));
  QCoreApplication::setApplicationVersion(QString::fromStdString(config_.version));
  QGuiApplication::setDesktopFileName(QString::fromStdString(config_.identifier));
  qt_ = std::make_unique<QApplication>(argc, argv);
  // A pool task may wait for a long time (a keyring unlock prompt, the system opener): the other
  // asynchronous commands still find threads on a machine with one or two cores.
  pool_.setMaxThreadCount(std::max(pool_.maxThreadCount(), kMinPoolThreads));
  root_ = std::make_unique<QObject>();
  bridge_ = new Bridge(config_.window.label, root_.get());
  bridge_->set_dispatch([this](const std::string& name, const Json& args, const CommandReply& reply) {
    return invoke_handler_ && invoke_handler_(*this, name, args, reply);
  });
}

QtApp::~QtApp() {
  pool_.waitForDone();
  // The page must go before its profile, and both before the QApplication.
  window_.reset();
  delete page_;
  page_ = nullptr;
  root_.reset();
  qt_.reset();
}

void QtApp::emit_event(const std::string& name, const Json& payload) { bridge_->emit_event(name, payload); }

Status QtApp::open_url(const std::string& url) { return open_with_system(url); }
Status QtApp::open_path(const std::filesystem::path& path) { return open_path_with_system(path); }
Status QtApp::reveal_path(const std::filesystem::path& path) { return reveal_in_file_manager(path); }

void QtApp::run_async(std::function<void()> task) {
  pool_.start([task = std::move(task)] { panic::guard("pool task", task); });
}

WindowHandle* QtApp::window(std::string_view label) {
  if (window_ && window_->label() == label) return window_.get();
  return nullptr;
}

std::vector<std::string> QtApp::arguments() const {
  std::vector<std::string> out;
  for (const QString& a : QCoreApplication::arguments()) out.push_back(a.toStdString());
  return out;
}

void QtApp::exit(int status) {
  if (loop_running_) {
    QCoreApplication::exit(status);
  } else {
    early_exit_ = status;
  }
}

Status QtApp::install_plugin(std::shared_ptr<Plugin> plugin) {
  plugin_order_.push_back(plugin);
  return plugin->setup(*this);
}

void QtApp::set_argument_limit(ArgumentLimit limit) { bridge_->set_argument_limit(std::move(limit)); }

void QtApp::set_plugin_router(std::shared_ptr<PluginRouter> router) {
  router_ = router;
  bridge_->set_plugin_router(std::move(router));
}

// Qt's own bridge script, then what the page reads to know it runs in the host, then the
// plug-ins' scripts; all only on our own origin.
QString QtApp::host_script() {
  QFile channel_js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channel;
  if (channel_js.open(QIODevice::ReadOnly)) {
    channel = QString::fromUtf8(channel_js.readAll());
  } else {
    // Without it the page has no bridge: every command and event fails.
    startup_error_ =
        "cannot read " + channel_js.fileName().toStdString() + ": " + channel_js.errorString().toStdString();
  }
  QString script = QStringLiteral("if (location.origin === '%1') {\n").arg(kAssetOrigin);
  script += channel;
  script += QStringLiteral("\nwindow.__OSTREL_HOST__ = { label: %1 };\n")
                .arg(QString::fromStdString(Json(config_.window.label).dump()));
  script += QString::fromUtf8(stay_on_origin_script().data(), static_cast<qsizetype>(stay_on_origin_script().size()));
  script += QStringLiteral("\n");
  for (const auto& plugin : plugin_order_) {
    const std::string extra = plugin->page_script();
    if (!extra.empty()) script += QString::fromStdString(extra) + "\n";
  }
  script += QStringLiteral("}\n");
  return script;
}

void QtApp::create_main_window() {
  const WindowConfig& wc = config_.window;
  if (wc.incognito) {
    profile_ = new QWebEngineProfile(root_.get());
  } else {
    // Named, so it keeps its storage on disk: $XDG_DATA_HOME/us.tamsor.desktop/QtWebEngine/ostrel.
    profile_ = new QWebEngineProfile(QStringLiteral("ostrel"), root_.get());
  }
  static const assets::Bundle kNoAssets{nullptr, nullptr, 0};
  const assets::Bundle& bundle = config_.assets ? *config_.assets : kNoAssets;
  profile_->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(bundle, profile_));

  window_ = std::make_unique<MainWindow>(*this, wc, [this](WindowHandle& w, WindowEvent e) {
    for (auto& handler : window_handlers_) handler(w, e);
  });
  page_ = new WebPage(profile_, nullptr);
  page_->setBackgroundColor(wc.transparent ? Qt::transparent : Qt::white);
  // The page is our own: the agent's voice (and the mouth that follows it) must play after a
  // session restored at start-up, when the user has not clicked anything yet.
  page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  page_->set_permission_policy(grant_feature);
  const QUrl start_url(QStringLiteral("%1/%2").arg(kAssetOrigin, QString::fromStdString(wc.url)));
  page_->set_served([&bundle](const QUrl& url) { return served_entry(bundle, url) != nullptr; }, start_url);
  // The page's own open-URL command, permission table and URL scope included: an address that
  // leaves the page reaches the opener by no other way. The command logs its own refusals.
  page_->set_open_external([this](const QUrl& url) {
    if (!plugins_.get<OpenerPlugin>() || !router_) {
      log_refused_address("page navigation to", url);
      return;
    }
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    const CallOrigin origin{config_.window.label, page_->url().toString().toStdString(), is_own_origin(page_->url())};
    router_->handle(origin, "plugin:opener|open_url", Json{{"url", address}}, [](Result<Json>) {});
  });

  QWebEngineScript script;
  script.setName(QStringLiteral("ostrel-host"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(host_script());
  page_->scripts().insert(script);

  auto* channel = new QWebChannel(page_);
  channel->registerObject(QStringLiteral("ostrel"), bridge_);
  page_->setWebChannel(channel);
  bridge_->attach(page_);

  window_->setPage(page_);
  window_->setUrl(start_url);
  if (wc.visible) {
    window_->QWebEngineView::show();
    if (wc.focus) window_->activateWindow();
  }
}

void QtApp::run_setup() {
  guard_main("setup", [&] {
    if (!setup_) return;
    auto status = setup_(*this);
    if (!status) throw std::runtime_error("error while running setup: " + status.error());
    if (!startup_error_.empty() && log::enabled(log::Level::error)) log::error("app_lib", startup_error_);
  });
}

int QtApp::run(RunEventHandler on_run_event) {
  QObject::connect(qt_.get(), &QGuiApplication::lastWindowClosed, root_.get(), [this, on_run_event] {
    guard_main("run event", [&] {
      if (on_run_event) on_run_event(*this, RunEvent::exit_requested);
    });
  });
  QObject::connect(qt_.get(), &QCoreApplication::aboutToQuit, root_.get(), [this, on_run_event] {
    guard_main("run event", [&] {
      if (on_run_event) on_run_event(*this, RunEvent::exit);
    });
  });
  quit_on_termination_signals(root_.get());
  bool ok = guard_main("window creation", [&] { create_main_window(); });
  if (!ok) return kPanicExitStatus;
  QMetaObject::invokeMethod(
      root_.get(), [this] { run_setup(); }, Qt::QueuedConnection);
  loop_running_ = true;
  int status = qt_->exec();
  loop_running_ = false;
  pool_.waitForDone();
  if (qt_->property("ostrel_panicked").toBool()) status = kPanicExitStatus;
  return status;
}

}  // namespace ostrel::shell
