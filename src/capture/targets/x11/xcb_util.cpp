/*
 * Opens the X connection, turns X and XCB error codes into text, and reads atoms and window
 * properties in a split request and reply style, so callers can send many requests before waiting.
 * Each cookie from request_property goes to take_property once; intern_atoms follows the same
 * pattern internally.
 */
#include "capture/targets/x11/xcb_util.hpp"

#include <fmt/format.h>

#include <cstring>

namespace ostrel::capture::x11 {
namespace {

const char* error_name(std::uint8_t code) {
  static constexpr const char* kNames[] = {"Success",   "BadRequest", "BadValue",         "BadWindow", "BadPixmap",
                                           "BadAtom",   "BadCursor",  "BadFont",          "BadMatch",  "BadDrawable",
                                           "BadAccess", "BadAlloc",   "BadColor",         "BadGC",     "BadIDChoice",
                                           "BadName",   "BadLength",  "BadImplementation"};
  // Core X error codes index the table directly. A higher code, such as an extension's, gives
  // null, and error_text falls back to the numeric form with the request's major and minor codes.
  return code < std::size(kNames) ? kNames[code] : nullptr;
}

const char* connection_error_name(int code) {
  switch (code) {
    case XCB_CONN_ERROR:
      return "the connection broke";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "cannot parse the display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "no such screen";
    default:
      return "cannot connect";
  }
}

}  // namespace

Result<Connection> Connection::open() {
  int screen_number = 0;
  Connection out;
  // xcb_connect with no display name uses DISPLAY and writes the default screen number. The
  // connection is stored even on failure, so the deleter disconnects it when out is dropped.
  out.connection_.reset(xcb_connect(nullptr, &screen_number));
  if (const int code = xcb_connection_has_error(out.get()); code != 0) {
    return make_error(
        fmt::format("cannot connect to the X server: {} (xcb error {})", connection_error_name(code), code));
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(out.get()));
  // Steps the roots iterator to the default screen; if the setup lists fewer screens, rem reaches
  // 0 and the open fails.
  for (int i = 0; it.rem > 0 && i < screen_number; ++i) xcb_screen_next(&it);
  if (it.rem == 0) return make_error("cannot connect to the X server: no such screen");
  out.screen_ = it.data;
  return out;
}

std::string error_text(const xcb_generic_error_t& error) {
  if (const char* name = error_name(error.error_code)) return fmt::format("{} (X error {})", name, error.error_code);
  return fmt::format("X error {} (request {}.{})", error.error_code, error.major_code, error.minor_code);
}

std::string reply_error_text(const XcbError& error, xcb_connection_t* connection) {
  if (error) return error_text(*error);
  const int code = xcb_connection_has_error(connection);
  return fmt::format("{} (xcb error {})", connection_error_name(code), code);
}

std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* c, const std::vector<std::string_view>& names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  for (auto name : names)
    cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  std::vector<xcb_atom_t> atoms;
  atoms.reserve(names.size());
  for (auto cookie : cookies) {
    xcb_generic_error_t* raw_error = nullptr;
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, &raw_error));
    XcbError error(raw_error);
    // A failed reply leaves XCB_ATOM_NONE in that slot, keeping atoms[i] aligned with names[i];
    // XcbError frees the error.
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  return atoms;
}

std::vector<std::uint32_t> Property::as_cardinals() const {
  std::vector<std::uint32_t> out;
  if (format != 32) return out;
  // Whole 32-bit values only: 10 bytes give 2 values and the last 2 bytes are dropped. memcpy
  // avoids relying on the byte buffer's alignment.
  out.resize(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

xcb_get_property_cookie_t request_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  // 64 KiB of value is far more than any title, class or list we read.
  return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384);
}

Property take_property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  Property out;
  xcb_generic_error_t* raw_error = nullptr;
  XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &raw_error));
  XcbError error(raw_error);  // a window that went away meanwhile simply has no property
  // A reply of type None means the window has no such property, and an empty Property comes back.
  if (!reply || reply->type == XCB_ATOM_NONE) return out;
  out.type = reply->type;
  out.format = reply->format;
  const int length = xcb_get_property_value_length(reply.get());
  out.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<size_t>(length));
  return out;
}

}  // namespace ostrel::capture::x11
