/*
 * Creates, paints, minimises and destroys plain windows on an X connection of the test's own,
 * apart from the capture code under test. Each request is either flushed or followed by a round
 * trip (xcb_aux_sync), so the server has applied it before the test looks for its effect. Every
 * helper dereferences the connection, so callers must check ok() first; the capture fixture
 * asserts it in SetUp.
 */
#pragma once
// Windows of a known colour, made and managed by the test on its own X connection.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "capture/targets/x11/xcb_util.hpp"

namespace ostrel::test {

using capture::x11::Connection;

class TestDisplay {
 public:
  TestDisplay() {
    auto c = Connection::open();
    // If the open fails, the optional stays empty and ok() reports false.
    if (c) connection_.emplace(std::move(*c));
  }
  bool ok() const { return connection_.has_value(); }
  xcb_connection_t* c() const { return connection_->get(); }
  xcb_window_t root() const { return connection_->root(); }
  const xcb_screen_t& screen() const { return connection_->screen(); }

  xcb_atom_t atom(std::string_view name) { return capture::x11::intern_atoms(c(), {name})[0]; }

  // A managed top-level window filled with one colour (0xRRGGBB).
  xcb_window_t create_window(std::uint32_t rgb, std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                             const std::string& title, const std::string& instance_and_class,
                             bool override_redirect = false) {
    const xcb_window_t window = xcb_generate_id(c());
    // xcb takes the value list in the order of the mask bits, so the background pixel comes before
    // override-redirect. The 0xRRGGBB value is used directly as the pixel.
    const std::uint32_t values[] = {rgb, override_redirect ? 1u : 0u};
    xcb_create_window(c(), XCB_COPY_FROM_PARENT, window, root(), x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen().root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    set_text(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
    // WM_NAME gets a different string, so a listing that shows the title proves the title was read
    // from _NET_WM_NAME.
    set_text(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "fallback");
    // WM_CLASS is the instance and the class, each ending in a NUL, so callers pass strings with
    // an explicit length. set_text writes all size() bytes, which keeps those NULs.
    set_text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance_and_class);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    // The window is tagged with this process's id; the capture tests expect this executable's name
    // in the window's target.
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c(), window);
    xcb_flush(c());
    return window;
  }

  void fill(xcb_window_t window, std::uint32_t rgb, std::uint16_t w, std::uint16_t h) {
    const xcb_gcontext_t gc = xcb_generate_id(c());
    xcb_create_gc(c(), gc, window, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t rect{0, 0, w, h};
    xcb_poly_fill_rectangle(c(), window, gc, 1, &rect);
    xcb_free_gc(c(), gc);
    // The round trip makes sure the fill has been drawn before a capture reads the window.
    xcb_aux_sync();
  }

  void destroy(xcb_window_t window) {
    xcb_destroy_window(c(), window);
    xcb_aux_sync();
  }

  // Asks the window manager to minimise the window (ICCCM WM_CHANGE_STATE to IconicState).
  void iconify(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;
    // The event is sent to the root with the substructure masks, where a window manager listens,
    // not to the window itself.
    xcb_send_event(c(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_aux_sync();
  }

  // Waits until the predicate holds, polling every 20 ms for at most five seconds.
  template <class Pred>
  static bool eventually(Pred&& pred) {
    for (int i = 0; i < 250; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // This is a round trip: the GetInputFocus reply can only arrive after the server has handled
  // every earlier request on this connection. The reply is freed when it goes out of scope.
  void xcb_aux_sync() {
    capture::x11::XcbPtr<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  }

 private:
  void set_text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(text.size()),
                        text.data());
  }

  std::optional<Connection> connection_;
};

}  // namespace ostrel::test
