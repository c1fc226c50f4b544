#include "shell/main_window.hpp"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <QWindow>

#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {

// Window settings that have no meaning on X11 or in Qt:
// - maximizable / minimizable / closable: X11 has no per-window switches for these buttons, and
//   the window has no system frame anyway (the page draws its own buttons).
// - contentProtected (false): X11 cannot hide a window from capture; false is what we want anyway.
// - browserExtensionsEnabled (false): Qt WebEngine has no browser extensions.
// - generalAutofillEnabled: Qt WebEngine has no autofill.
// - useHttpsScheme: the page is served from our own secure scheme, not an http(s) form of it.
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
  // A scaled screen can be smaller than the configured size: the first size is cut to the
  // screen's free area, or the window would open partly off the screen.
  const QSize available =
      screen() != nullptr ? screen()->availableGeometry().size() : QSize(config.width, config.height);
  const QSize first = QSize(config.width, config.height).boundedTo(available);
  setMinimumSize(QSize(config.min_width, config.min_height).boundedTo(first));
  resize(first);
  if (!config.resizable) setFixedSize(first);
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

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::WinIdChange && windowHandle() != nullptr) {
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
  }
  return QWebEngineView::event(event);
}

// The view hides its page only when the window is hidden or minimised. A window that the window
// manager unmaps (another workspace) or that is otherwise not exposed must rest the same way:
// the page is hidden, so it draws no frames, until the window shows again.
void MainWindow::follow_exposure() {
  const QWindow* handle = windowHandle();
  if (handle == nullptr || page() == nullptr) return;
  const bool shown = handle->isExposed() && isVisible() && !isMinimized();
  if (page()->isVisible() != shown) page()->setVisible(shown);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    guard_main("window exposure", [&] { follow_exposure(); });
    return QWebEngineView::eventFilter(watched, event);
  }
  if (!zoom_hotkeys_enabled_ && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) return true;
  }
  return QWebEngineView::eventFilter(watched, event);
}

}  // namespace ostrel::shell
