#pragma once
// Monitors from RandR and windows from the window manager's client list (EWMH).
#include <memory>
#include <optional>
#include <set>

#include "capture/targets/desktop_query.hpp"
#include "capture/targets/x11/xcb_util.hpp"

namespace ostrel::capture::x11 {

class X11DesktopQuery final : public DesktopQuery {
 public:
  // Without a connection every enumeration is empty and no window is alive.
  explicit X11DesktopQuery(std::optional<Connection> connection);

  std::vector<MonitorRecord> monitors() override;
  std::vector<WindowRecord> windows() override;
  bool window_alive(WindowId window) override;

 private:
  enum Atom : size_t;
  xcb_atom_t atom(Atom which) const { return atoms_[which]; }
  std::string exe_of(xcb_window_t window);
  void drain_events();

  std::optional<Connection> connection_;
  std::vector<xcb_atom_t> atoms_;
  std::set<xcb_window_t> watched_;    // windows whose destruction we are told about
  std::set<xcb_window_t> destroyed_;  // stays destroyed even if the id comes back
  bool res_available_ = false;
};

// The monitors RandR reports, in its order.
std::vector<MonitorRecord> list_monitors(const Connection& connection);

// An X server may mark no output primary (Xvfb never does; some desktops leave it to the user).
// Every other desktop has one primary monitor, the one at the origin of the screen, so that one
// is marked when the server marks none.
void mark_origin_primary(std::vector<MonitorRecord>& monitors);

// The file name of a process's executable, empty when it cannot be read.
std::string executable_name(std::uint32_t pid);

}  // namespace ostrel::capture::x11
