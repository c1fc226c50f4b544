#pragma once
// XCB handles and helpers shared by the X11 target listing and capture. Only the X11 folders
// include this header.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace ostrel::capture::x11 {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// Replies and errors of XCB are malloc'd.
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;
using XcbError = XcbPtr<xcb_generic_error_t>;

struct ConnectionDeleter {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// One client connection to the display named by DISPLAY, with its default screen.
class Connection {
 public:
  // The error text names why the display cannot be reached.
  static Result<Connection> open();

  xcb_connection_t* get() const { return connection_.get(); }
  xcb_window_t root() const { return screen_->root; }
  const xcb_screen_t& screen() const { return *screen_; }

 private:
  std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection_;
  xcb_screen_t* screen_ = nullptr;
};

// "BadWindow (X error 3)"
std::string error_text(const xcb_generic_error_t& error);
// For a request whose reply is missing without an error: the connection broke.
std::string reply_error_text(const XcbError& error, xcb_connection_t* connection);

// Interns the names in one round trip; unknown names give XCB_ATOM_NONE.
std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* c, const std::vector<std::string_view>& names);

// A property's value as raw bytes (empty when absent), with its type and format.
struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;

  std::vector<std::uint32_t> as_cardinals() const;
};
xcb_get_property_cookie_t request_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);
Property take_property(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

}  // namespace ostrel::capture::x11
