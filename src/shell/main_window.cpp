#include "shell/main_window.hpp"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {

// Window settings that have no meaning on Linux/X11 or in Qt, kept here in one place:
// - maximizable / minimizable / closable: X11 has no per-window switches for these buttons, and
//   the window has no system frame anyway (the page draws its own buttons).
// - contentProtected (false): X11 cannot hide a window from capture; false is what we want anyway.
// - browserExtensionsEnabled (false): Qt WebEngine has no browser extensions.
// - generalAutofillEnabled: Qt WebEngine has no autofill.
// - useHttpsScheme: the page is served from our own secure scheme, not an http(s) form of it.
// - noRedirectionBitmap, scrollBarStyle, windowClassname, windowEffects, theme and the settings
//   of other platforms (title-bar style, traffic lights, tabbing, link previews, data stores):
//   Windows or macOS concepts without an X11 counterpart.
// - center, x, y (not given): the window manager places the window.
MainWindow::MainWindow(App& app, const WindowConfig& config, EventSink events)
    : app_(app), label_(config.label), zoom_hotkeys_enabled_(config.zoom_hotkeys_enabled), events_(std::move(events)) {
  Qt::WindowFlags flags = Qt::Window;
  if (!config.decorations) flags |= Qt::FramelessWindowHint;
  if (!config.shadow) flags |= Qt::NoDropShadowWindowHint;
  if (config.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  // skip_taskbar false: a plain top-level window (not Qt::Tool) keeps its taskbar button.
  setWindowFlags(flags);
  if (config.transparent) setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(QString::fromStdString(config.title));
  resize(config.width, config.height);
  setMinimumSize(config.min_width, config.min_height);
  if (!config.resizable) setFixedSize(config.width, config.height);
  setAcceptDrops(config.drag_drop_enabled);
}

MainWindow::~MainWindow() {
  guard_main("window destroyed", [&] {
    if (events_) events_(*this, WindowEvent::destroyed);
  });
}

bool MainWindow::is_minimized() const { return isMinimized(); }
bool MainWindow::is_visible() const { return isVisible(); }

void MainWindow::unminimize() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void MainWindow::show() {
  if (!isVisible()) QWebEngineView::show();
}

void MainWindow::set_focus() {
  if (!isVisible() || isMinimized() || isActiveWindow()) return;
  raise();
  activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  guard_main("window close", [&] {
    if (events_) events_(*this, WindowEvent::close_requested);
  });
  event->accept();
}

// The web view renders into a child widget that receives the input; zoom keys and Ctrl+wheel
// are swallowed there when zoom hotkeys are off.
void MainWindow::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
  QWebEngineView::childEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!zoom_hotkeys_enabled_ && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) return true;
  }
  return QWebEngineView::eventFilter(watched, event);
}

}  // namespace ostrel::shell
