/*
 * Lists monitors through RandR and capture windows through the window manager's client list, and
 * tracks whether a listed window has been destroyed. Atoms are interned once in the constructor
 * and looked up through the Atom enum. Both listings send their requests before reading any reply;
 * only exe_of adds one round trip per listed window. window_alive subscribes to destroy
 * notifications on first use and keeps every destroyed id for the object's lifetime.
 */
#include "capture/targets/x11/x11_desktop_query.hpp"

#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/res.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "capture/targets/desktop_text.hpp"

namespace ostrel::capture::x11 {

// Each enumerator indexes atoms_, so its position must equal that of its name in the constructor's
// intern list.
enum X11DesktopQuery::Atom : size_t {
  kClientList,
  kCurrentDesktop,
  kWmDesktop,
  kWmName,
  kUtf8String,
  kWmState,
  kNetWmState,
  kStateHidden,
  kStateSkipTaskbar,
  kWindowType,
  kTypeDesktop,
  kTypeDock,
  kTypeToolbar,
  kTypeMenu,
  kTypeUtility,
  kTypeSplash,
  kAtomCount
};

namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t kIconicState = 3;
constexpr std::size_t kTitleUnits = 511;
constexpr std::size_t kClassUnits = 255;

bool contains(const std::vector<std::uint32_t>& values, xcb_atom_t atom) {
  // A name that failed to intern is XCB_ATOM_NONE; the guard keeps it from matching a zero entry
  // in the list.
  return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

std::string property_text(const Property& property, xcb_atom_t utf8_string) {
  // Text properties have 8-bit format; a UTF8_STRING value is repaired as UTF-8 and any other type
  // is read as Latin-1.
  if (property.format != 8) return {};
  return property.type == utf8_string ? repair_utf8(property.bytes) : latin1_to_utf8(property.bytes);
}

// WM_CLASS holds "instance\0class\0"; the second string is the class.
std::string class_of(const Property& wm_class) {
  if (wm_class.format != 8) return {};
  const auto& b = wm_class.bytes;
  // For "xterm\0XTerm\0" first_end is 5 and second_end 11, so the substring from 6 of length 5
  // gives "XTerm". Without a second NUL the rest of the value is taken, and without any NUL the
  // class is empty.
  const auto first_end = b.find('\0');
  if (first_end == std::string::npos) return {};
  const auto second_end = b.find('\0', first_end + 1);
  return latin1_to_utf8(
      b.substr(first_end + 1, second_end == std::string::npos ? std::string::npos : second_end - first_end - 1));
}

}  // namespace

std::string executable_name(std::uint32_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::array<char, PATH_MAX> buffer{};
  // readlink does not terminate the buffer, so the returned length bounds the string; a failure or
  // an empty result gives an empty name.
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n <= 0) return {};
  std::string path(buffer.data(), static_cast<size_t>(n));
  // A program replaced on disk while it runs is still the same program.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  const auto slash = path.rfind('/');
  // For "/usr/bin/editor (deleted)" the suffix is cut and the last path part, "editor", is
  // returned.
  return repair_utf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

X11DesktopQuery::X11DesktopQuery(std::optional<Connection> connection) : connection_(std::move(connection)) {
  // Without a connection atoms_ stays empty; every method that calls atom() returns before
  // reaching it in that case.
  if (!connection_) return;
  atoms_ = intern_atoms(connection_->get(),
                        {"_NET_CLIENT_LIST", "_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP", "_NET_WM_NAME", "UTF8_STRING",
                         "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
                         "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY",
                         "_NET_WM_WINDOW_TYPE_SPLASH"});
  const auto* res = xcb_get_extension_data(connection_->get(), &xcb_res_id);
  if (res != nullptr && res->present) {
    XcbPtr<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(connection_->get(), xcb_res_query_version(connection_->get(), 1, 2), nullptr));
    // exe_of asks for client ids only when the server reports version 1.2 or later of the resource
    // extension.
    res_available_ =
        version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
  }
}

std::vector<MonitorRecord> X11DesktopQuery::monitors() {
  if (!connection_) return {};
  return list_monitors(*connection_);
}

std::vector<MonitorRecord> list_monitors(const Connection& connection) {
  std::vector<MonitorRecord> out;
  xcb_connection_t* c = connection.get();
  XcbPtr<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection.root(), 1), nullptr));
  if (!reply) return out;
  std::vector<xcb_get_atom_name_cookie_t> names;
  std::vector<MonitorRecord> pending;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    const auto& m = *it.data;
    names.push_back(xcb_get_atom_name(c, m.name));
    pending.push_back(MonitorRecord{{}, Rect{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
  }
  // The first loop sent all atom-name requests, so the replies are read here in the same order and
  // names[i] belongs to pending[i].
  for (size_t i = 0; i < pending.size(); ++i) {
    XcbPtr<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[i], nullptr));
    if (!name) continue;  // a monitor whose name cannot be read is left out
    pending[i].device = repair_utf8(std::string_view(xcb_get_atom_name_name(name.get()),
                                                     static_cast<size_t>(xcb_get_atom_name_name_length(name.get()))));
    out.push_back(std::move(pending[i]));
  }
  mark_origin_primary(out);
  return out;
}

void mark_origin_primary(std::vector<MonitorRecord>& monitors) {
  // A monitor the server marked primary is left alone. Otherwise, with monitors at (0,0) and
  // (1920,0), the first gets the mark; a layout with none at the origin stays unmarked.
  if (std::any_of(monitors.begin(), monitors.end(), [](const MonitorRecord& m) { return m.primary; })) return;
  auto origin = std::find_if(monitors.begin(), monitors.end(),
                             [](const MonitorRecord& m) { return m.rect.left == 0 && m.rect.top == 0; });
  if (origin != monitors.end()) origin->primary = true;
}

std::vector<WindowRecord> X11DesktopQuery::windows() {
  std::vector<WindowRecord> out;
  if (!connection_) return out;
  xcb_connection_t* c = connection_->get();
  const auto client_list_cookie = request_property(c, connection_->root(), atom(kClientList));
  const auto current_desktop_cookie = request_property(c, connection_->root(), atom(kCurrentDesktop));
  // Both root properties were requested before either reply is read; an empty client list gives an
  // empty result.
  const auto clients = take_property(c, client_list_cookie).as_cardinals();
  const auto current_desktop = take_property(c, current_desktop_cookie).as_cardinals();

  // Every query for every window goes out before the first answer is read: one round trip.
  struct Pending {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t wm_state, net_state, net_name, wm_name, wm_class, type, desktop;
  };
  std::vector<Pending> pending;
  pending.reserve(clients.size());
  for (xcb_window_t w : clients) {
    pending.push_back({w, xcb_get_window_attributes(c, w), request_property(c, w, atom(kWmState)),
                       request_property(c, w, atom(kNetWmState)), request_property(c, w, atom(kWmName)),
                       request_property(c, w, XCB_ATOM_WM_NAME), request_property(c, w, XCB_ATOM_WM_CLASS),
                       request_property(c, w, atom(kWindowType)), request_property(c, w, atom(kWmDesktop))});
  }
  for (auto& p : pending) {
    xcb_generic_error_t* raw_error = nullptr;
    XcbPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, &raw_error));
    XcbError error(raw_error);
    // Every cookie of this window is claimed before the check below, so a window that vanished
    // leaves no reply unread in the connection.
    const auto wm_state = take_property(c, p.wm_state).as_cardinals();
    const auto net_state = take_property(c, p.net_state).as_cardinals();
    const auto net_name = take_property(c, p.net_name);
    const auto wm_name = take_property(c, p.wm_name);
    const auto wm_class = take_property(c, p.wm_class);
    const auto types = take_property(c, p.type).as_cardinals();
    const auto desktop = take_property(c, p.desktop).as_cardinals();
    if (!attributes) continue;  // gone meanwhile

    // Shown, or minimised (the window manager then unmaps it but keeps it a client).
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // A first WM_STATE value equal to kIconicState, or the hidden state in _NET_WM_STATE, marks a
    // minimised window.
    const bool iconic = (!wm_state.empty() && wm_state[0] == kIconicState) || contains(net_state, atom(kStateHidden));
    if (!viewable && !iconic) continue;

    std::string title = property_text(net_name, atom(kUtf8String));
    if (title.empty()) title = property_text(wm_name, atom(kUtf8String));
    // The EWMH UTF-8 title is preferred over WM_NAME; a window with neither is not offered.
    if (title.empty()) continue;

    const bool tool = contains(types, atom(kTypeDesktop)) || contains(types, atom(kTypeDock)) ||
                      contains(types, atom(kTypeToolbar)) || contains(types, atom(kTypeMenu)) ||
                      contains(types, atom(kTypeUtility)) || contains(types, atom(kTypeSplash));
    // Desktop, dock, toolbar, menu, utility and splash windows, and those asking to stay off the
    // taskbar, are not listed.
    if (tool || contains(net_state, atom(kStateSkipTaskbar))) continue;

    // On another virtual desktop: present but not on screen now.
    if (!desktop.empty() && !current_desktop.empty() && desktop[0] != kAllDesktops &&
        desktop[0] != current_desktop[0]) {
      continue;
    }

    // Class and title pass through cut_to_utf16_units with limits of 255 and 511; exe_of costs one
    // more round trip for each window that reaches this line.
    out.push_back(WindowRecord{exe_of(p.window), cut_to_utf16_units(class_of(wm_class), kClassUnits),
                               cut_to_utf16_units(title, kTitleUnits), p.window});
  }
  return out;
}

std::string X11DesktopQuery::exe_of(xcb_window_t window) {
  // Without the resource extension, or with a version below 1.2, the program is unknown and the
  // name is empty.
  if (!res_available_) return {};
  xcb_connection_t* c = connection_->get();
  xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  XcbPtr<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
  if (!reply) return {};
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
    // Only an entry carrying the local process id, four bytes long, is read; the first such entry
    // decides the name.
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 || it.data->length != 4) continue;
    const auto* value = xcb_res_client_id_value_value(it.data);
    return executable_name(*value);
  }
  return {};
}

void X11DesktopQuery::drain_events() {
  xcb_connection_t* c = connection_->get();
  while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    // The top bit of response_type marks an event sent by another client; masking it lets such a
    // DestroyNotify count too. Every other event is dropped.
    if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
      destroyed_.insert(reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window);
    }
  }
}

bool X11DesktopQuery::window_alive(WindowId window) {
  if (!connection_) return false;
  xcb_connection_t* c = connection_->get();
  if (!watched_.contains(window)) {
    // From now on the server tells us when the window is destroyed; after that its id means
    // nothing to us, even when a new window gets the same id.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The checked request waits for the server, so a window that no longer exists gives an error
    // here. It is not added to watched_, so a later call tries again.
    XcbError error(xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
    if (error) return false;
    watched_.insert(window);
  }
  xcb_flush(c);
  // Only events already received are seen, so a destroy the server has not yet delivered leaves
  // the window alive until a later call.
  drain_events();
  if (xcb_connection_has_error(c) != 0) return false;
  return !destroyed_.contains(window);
}

}  // namespace ostrel::capture::x11
