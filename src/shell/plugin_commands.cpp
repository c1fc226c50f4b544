/*
 * Holds the shell's command bodies and routes each call. handle checks the permission table, then
 * looks in the synchronous map, then the asynchronous map, then hands the call to a module router
 * chosen by the text between the prefix and '|'; otherwise it replies "not found". Synchronous
 * bodies run under panic::guard and are answered at once. Asynchronous bodies receive the reply
 * and call it themselves. Window commands find their QWindow from the "label" argument through the
 * window hook, which the constructor points at the App's window when none is given.
 */
#include "shell/plugin_commands.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cmath>
#include <utility>

#include "common/command_arguments.hpp"
#include "common/log.hpp"
#include "common/panic.hpp"
#include "logs/address_redaction.hpp"
#include "shell/deep_link.hpp"
#include "shell/update_plugin_qt.hpp"

namespace ostrel::shell {
namespace {

// Binds the command and argument names so a failed read reports them.
Result<std::string> string_arg(const Json& args, std::string_view command, std::string_view key) {
  return read_argument<std::string>(args, command, key, read_string);
}

Result<bool> bool_arg(const Json& args, std::string_view command, std::string_view key) {
  return read_argument<bool>(args, command, key, read_bool);
}

// The page speaks in physical pixels, as the window manager does.
int physical(double logical, double ratio) { return static_cast<int>(std::lround(logical * ratio)); }

// Rounds each side after scaling: 800x600 at ratio 1.25 gives {"width":1000,"height":750}.
Json size_json(QSize size, double ratio) {
  return {{"width", physical(size.width(), ratio)}, {"height", physical(size.height(), ratio)}};
}

Json position_json(QPoint point, double ratio) {
  return {{"x", physical(point.x(), ratio)}, {"y", physical(point.y(), ratio)}};
}

// Answers null for no screen. Sizes and positions are scaled by that screen's own ratio, and
// workArea uses the available geometry.
Json monitor_json(const QScreen* screen) {
  if (screen == nullptr) return nullptr;
  const double ratio = screen->devicePixelRatio();
  return {{"name", screen->name().toStdString()},
          {"size", size_json(screen->geometry().size(), ratio)},
          {"position", position_json(screen->geometry().topLeft(), ratio)},
          {"workArea",
           {{"position", position_json(screen->availableGeometry().topLeft(), ratio)},
            {"size", size_json(screen->availableGeometry().size(), ratio)}}},
          {"scaleFactor", ratio}};
}

// A move or resize handed to the window manager after the button went up would leave it moving the
// window until the next click: only start one while the primary button is still down.
Status primary_button_down(const char* what) {
  if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
    return make_error(std::string("cannot ") + what + " the window: the primary mouse button is not pressed");
  }
  return ok_status();
}

// The eight directions the page's resize handles send.
std::optional<Qt::Edges> resize_edges(const std::string& direction) {
  // The match is exact and case-sensitive, so "north" yields no edges and an argument error.
  static const std::array<std::pair<const char*, Qt::Edges>, 8> kDirections{{
      {"North", Qt::TopEdge},
      {"South", Qt::BottomEdge},
      {"East", Qt::RightEdge},
      {"West", Qt::LeftEdge},
      {"NorthEast", Qt::TopEdge | Qt::RightEdge},
      {"NorthWest", Qt::TopEdge | Qt::LeftEdge},
      {"SouthEast", Qt::BottomEdge | Qt::RightEdge},
      {"SouthWest", Qt::BottomEdge | Qt::LeftEdge},
  }};
  for (const auto& [name, edges] : kDirections) {
    if (direction == name) return edges;
  }
  return std::nullopt;
}

constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

// An address the page could not open is logged once, whichever step refused it (permission,
// scope, arguments) or failed to open it; the messages may quote the address, so they are
// redacted as well.
PluginReply logging_open_url_failures(const Json& args, PluginReply reply) {
  // The address is read before any check runs, so permission and scope refusals are logged too. A
  // call without a text address is logged as "(no address)".
  const auto url = args.is_object() && args.contains("url") && args.at("url").is_string()
                       ? args.at("url").get<std::string>()
                       : std::string("(no address)");
  // Successes pass through unlogged. Every result is forwarded to the wrapped reply.
  return [url, reply = std::move(reply)](Result<Json> result) {
    if (!result && log::enabled(log::Level::warn)) {
      log::warn("app_lib",
                "page address " + logs::redact_address(url) + " not opened: " + logs::redact_address(result.error()));
    }
    reply(std::move(result));
  };
}

}  // namespace

// Hooks left empty are filled with defaults. The default window hook returns nullptr when the
// label has no QWidget or that widget has no native window yet.
PluginCommands::PluginCommands(App& app, PermissionTable table, Hooks hooks)
    : app_(app), table_(std::move(table)), hooks_(std::move(hooks)) {
  if (!hooks_.window) {
    hooks_.window = [&app](const std::string& label) -> QWindow* {
      auto* widget = dynamic_cast<QWidget*>(app.window(label));
      return widget != nullptr ? widget->windowHandle() : nullptr;
    };
  }
  if (!hooks_.deep_link_current) {
    hooks_.deep_link_current = [&app]() -> Json {
      const auto plugin = app.plugins().get<DeepLinkPlugin>();
      const auto link = plugin ? plugin->current() : std::nullopt;
      // One current link becomes a one-element list; no link, or no deep-link plug-in, gives null.
      return link ? Json::array({*link}) : Json(nullptr);
    };
  }
  // Commands are stored in maps, so a later registration under the same key replaces an earlier
  // one.
  add_window_commands();
  add_app_commands();
  add_event_commands();
  add_opener_commands();
  add("plugin:deep-link|get_current", [this](const Json&) -> Result<Json> { return hooks_.deep_link_current(); });
  serve_module("updater", updater_router(app));
}

void PluginCommands::serve_module(const std::string& module, std::shared_ptr<PluginRouter> router) {
  // Registering the same module again replaces its router.
  modules_[module] = std::move(router);
}

void PluginCommands::handle(const CallOrigin& origin, const std::string& key, const Json& args, PluginReply reply) {
  // The reply is wrapped before the check so that refused open_url calls are logged as well.
  if (key == kOpenUrl) reply = logging_open_url_failures(args, std::move(reply));
  if (auto allowed = table_.check(origin, key, args); !allowed) {
    reply(make_error(allowed.error()));
    return;
  }
  if (const auto it = commands_.find(key); it != commands_.end()) {
    std::optional<Result<Json>> result;
    // When the body panics, guard returns false and the generic failure replaces any result.
    if (!panic::guard("command " + key, [&] { result.emplace(it->second(args)); })) {
      result.emplace(make_error("command " + key + " failed"));
    }
    reply(std::move(*result));
    return;
  }
  if (const auto it = async_commands_.find(key); it != async_commands_.end()) {
    // An asynchronous body that panics is answered with the generic failure here; otherwise the
    // body owns the reply.
    if (!panic::guard("command " + key, [&] { it->second(args, reply); }))
      reply(make_error("command " + key + " failed"));
    return;
  }
  // For "plugin:updater|check" the module is "updater". Module calls pass the same permission
  // check first, so their keys need table entries too.
  const auto name = std::string_view(key).substr(kPluginCommandPrefix.size());
  const auto module = std::string(name.substr(0, name.find('|')));
  // A module registered with a null router is treated as unknown.
  if (const auto it = modules_.find(module); it != modules_.end() && it->second) {
    it->second->handle(origin, key, args, std::move(reply));
    return;
  }
  reply(make_error(command_not_found(key)));
}

void PluginCommands::add(const std::string& key, Command command) { commands_[key] = std::move(command); }

void PluginCommands::add_async(const std::string& key, AsyncCommand command) {
  async_commands_[key] = std::move(command);
}

void PluginCommands::add_window(const std::string& name, WindowCommand body) {
  const std::string command = "plugin:window|" + name;
  // Each window command needs a text "label"; errors about it name the full key, for example
  // "plugin:window|close".
  add(command, [this, command, body = std::move(body)](const Json& args) -> Result<Json> {
    auto label = string_arg(args, command, "label");
    if (!label) return make_error(label.error());
    QWindow* window = hooks_.window ? hooks_.window(*label) : nullptr;
    if (window == nullptr) return make_error("window not found");
    return body(*window, args);
  });
}

void PluginCommands::add_window_commands() {
  // What the page's chrome and overlay mode use.
  add_window("close", [](QWindow& w, const Json&) -> Result<Json> {
    w.close();
    return Json(nullptr);
  });
  add_window("minimize", [](QWindow& w, const Json&) -> Result<Json> {
    w.showMinimized();
    return Json(nullptr);
  });
  add_window("set_always_on_top", [](QWindow& w, const Json& args) -> Result<Json> {
    auto on = bool_arg(args, "plugin:window|set_always_on_top", "value");
    if (!on) return make_error(on.error());
    // On a mapped window the platform asks the window manager for the "above" state; the window
    // is not re-created.
    w.setFlag(Qt::WindowStaysOnTopHint, *on);
    return Json(nullptr);
  });
  add_window("start_dragging", [](QWindow& w, const Json&) -> Result<Json> {
    if (auto down = primary_button_down("move"); !down) return make_error(down.error());
    // startSystemMove returns false when the platform cannot start a move, and that becomes an
    // error reply.
    if (!w.startSystemMove()) return make_error("the window manager cannot move the window");
    return Json(nullptr);
  });
  add_window("start_resize_dragging", [](QWindow& w, const Json& args) -> Result<Json> {
    auto direction = string_arg(args, "plugin:window|start_resize_dragging", "value");
    if (!direction) return make_error(direction.error());
    // The direction is validated before the button test, so an unknown direction is reported even
    // with the button up.
    const auto edges = resize_edges(*direction);
    if (!edges) {
      return make_error(
          argument_error("plugin:window|start_resize_dragging", "value", "unknown direction " + *direction));
    }
    if (auto down = primary_button_down("resize"); !down) return make_error(down.error());
    if (!w.startSystemResize(*edges)) return make_error("the window manager cannot resize the window");
    return Json(nullptr);
  });

  // Read-only queries of the window default set.
  const auto& config = app_.config().window;
  add_window("title", [](QWindow& w, const Json&) -> Result<Json> { return Json(w.title().toStdString()); });
  add_window("scale_factor", [](QWindow& w, const Json&) -> Result<Json> { return Json(w.devicePixelRatio()); });
  add_window("inner_size",
             [](QWindow& w, const Json&) -> Result<Json> { return size_json(w.size(), w.devicePixelRatio()); });
  add_window("outer_size", [](QWindow& w, const Json&) -> Result<Json> {
    return size_json(w.frameGeometry().size(), w.devicePixelRatio());
  });
  add_window("inner_position", [](QWindow& w, const Json&) -> Result<Json> {
    return position_json(w.geometry().topLeft(), w.devicePixelRatio());
  });
  add_window("outer_position", [](QWindow& w, const Json&) -> Result<Json> {
    return position_json(w.frameGeometry().topLeft(), w.devicePixelRatio());
  });
  add_window("is_fullscreen", [](QWindow& w, const Json&) -> Result<Json> {
    return Json(w.windowStates().testFlag(Qt::WindowFullScreen));
  });
  add_window("is_minimized", [](QWindow& w, const Json&) -> Result<Json> {
    return Json(w.windowStates().testFlag(Qt::WindowMinimized));
  });
  add_window("is_maximized", [](QWindow& w, const Json&) -> Result<Json> {
    return Json(w.windowStates().testFlag(Qt::WindowMaximized));
  });
  add_window("is_focused", [](QWindow& w, const Json&) -> Result<Json> { return Json(w.isActive()); });
  add_window("is_visible", [](QWindow& w, const Json&) -> Result<Json> {
    // A minimized window counts as not visible even though Qt still reports it visible.
    return Json(w.isVisible() && !w.windowStates().testFlag(Qt::WindowMinimized));
  });
  add_window("is_decorated", [](QWindow& w, const Json&) -> Result<Json> {
    return Json(!w.flags().testFlag(Qt::FramelessWindowHint));
  });
  add_window("is_always_on_top", [](QWindow& w, const Json&) -> Result<Json> {
    return Json(w.flags().testFlag(Qt::WindowStaysOnTopHint));
  });
  add_window("is_resizable",
             [](QWindow& w, const Json&) -> Result<Json> { return Json(w.minimumSize() != w.maximumSize()); });
  add_window("is_maximizable", [max = config.maximizable](QWindow&, const Json&) -> Result<Json> { return Json(max); });
  add_window("is_minimizable", [min = config.minimizable](QWindow&, const Json&) -> Result<Json> { return Json(min); });
  add_window("is_closable", [c = config.closable](QWindow&, const Json&) -> Result<Json> { return Json(c); });
  // Always answers true.
  add_window("is_enabled", [](QWindow&, const Json&) -> Result<Json> { return Json(true); });
  add_window("internal_toggle_maximize", [](QWindow& w, const Json&) -> Result<Json> {
    // Maximized returns to normal; any other state, including fullscreen, is maximized.
    if (w.windowStates().testFlag(Qt::WindowMaximized)) {
      w.showNormal();
    } else {
      w.showMaximized();
    }
    return Json(nullptr);
  });
  add_window("current_monitor", [](QWindow& w, const Json&) -> Result<Json> { return monitor_json(w.screen()); });
  add_window("primary_monitor",
             [](QWindow&, const Json&) -> Result<Json> { return monitor_json(QGuiApplication::primaryScreen()); });
  add_window("available_monitors", [](QWindow&, const Json&) -> Result<Json> {
    Json list = Json::array();
    for (const QScreen* screen : QGuiApplication::screens()) list.push_back(monitor_json(screen));
    return list;
  });
  // The point is in physical pixels, and each screen's logical geometry is scaled by its own
  // ratio. A screen at (1920,0) sized 1280x720 with ratio 2 covers (3840,0) 2560x1440. The first
  // screen containing the point wins; otherwise the answer is null.
  add_window("monitor_from_point", [](QWindow&, const Json& args) -> Result<Json> {
    auto x = read_argument<double>(args, "plugin:window|monitor_from_point", "x", read_number);
    if (!x) return make_error(x.error());
    auto y = read_argument<double>(args, "plugin:window|monitor_from_point", "y", read_number);
    if (!y) return make_error(y.error());
    for (const QScreen* screen : QGuiApplication::screens()) {
      const double ratio = screen->devicePixelRatio();
      const QRect g = screen->geometry();
      const QRectF physical_rect(g.x() * ratio, g.y() * ratio, g.width() * ratio, g.height() * ratio);
      if (physical_rect.contains(*x, *y)) return monitor_json(screen);
    }
    return Json(nullptr);
  });
  add_window("cursor_position", [](QWindow& w, const Json&) -> Result<Json> {
    const QScreen* screen = w.screen();
    // The cursor position is scaled by this window's screen ratio, or 1.0 when the window has no
    // screen.
    return position_json(QCursor::pos(), screen != nullptr ? screen->devicePixelRatio() : 1.0);
  });
  add_window("get_all_windows", [this](QWindow&, const Json&) -> Result<Json> {
    Json labels = Json::array();
    // Lists only the configured main window's label, and only while that window exists.
    if (app_.window(app_.config().window.label) != nullptr) labels.push_back(app_.config().window.label);
    return labels;
  });
  // No theme is known to Qt 6.4 on this platform.
  add_window("theme", [](QWindow&, const Json&) -> Result<Json> { return Json(nullptr); });
  // Queries of windows that this platform does not have.
  for (const char* unsupported : {"activity_name", "scene_identifier"}) {
    // These stay registered so that a permitted call gets a clear refusal instead of "command not
    // found".
    add_window(unsupported,
               [](QWindow&, const Json&) -> Result<Json> { return make_error("not supported on this platform"); });
  }
}

void PluginCommands::add_app_commands() {
  add("plugin:app|version", [this](const Json&) -> Result<Json> { return Json(app_.version()); });
  add("plugin:app|name", [this](const Json&) -> Result<Json> { return Json(app_.config().product_name); });
  add("plugin:app|identifier", [this](const Json&) -> Result<Json> { return Json(app_.config().identifier); });
  // qVersion reports the Qt version the program runs against.
  add("plugin:app|shell_version", [](const Json&) -> Result<Json> { return Json(std::string(qVersion())); });
}

void PluginCommands::add_event_commands() {
  // The bridge hands every event to the page, whose bridge keeps the listeners; the id lets the
  // page say which listening it ends.
  add("plugin:event|listen", [this](const Json& args) -> Result<Json> {
    auto event = string_arg(args, "plugin:event|listen", "event");
    if (!event) return make_error(event.error());
    // Only the event name is validated; ids start at 1 and grow by one per call, and the host
    // stores no listener.
    return Json(next_listener_id_++);
  });
  add("plugin:event|unlisten", [](const Json& args) -> Result<Json> {
    // Validates the event name only; there is nothing host-side to remove.
    auto event = string_arg(args, "plugin:event|unlisten", "event");
    if (!event) return make_error(event.error());
    return Json(nullptr);
  });
}

void PluginCommands::add_opener_commands() {
  add_async("plugin:opener|open_url", [this](const Json& args, PluginReply reply) {
    auto url = string_arg(args, "plugin:opener|open_url", "url");
    if (!url) return reply(make_error(url.error()));
    // Only the system's default handler: naming a program to open with is not admitted.
    if (args.contains("with") && !args.at("with").is_null()) {
      return reply(make_error("plugin:opener|open_url not allowed: opening with a named program"));
    }
    // The opener's exit status is waited for off the main thread.
    app_.run_async([&app = app_, url = std::move(*url), reply = std::move(reply)] {
      auto opened = app.open_url(url);
      reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(make_error(opened.error())));
    });
  });
}

}  // namespace ostrel::shell
