#pragma once
// What target listing and resolution need from the desktop. One implementation per windowing
// system; an instance belongs to the thread that made it, so enumerations never mix.
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::capture {

using WindowId = std::uint32_t;

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int64_t width() const { return std::int64_t{right} - left; }
  std::int64_t height() const { return std::int64_t{bottom} - top; }
  bool operator==(const Rect&) const = default;
};

// A top-level window that passed the listing filters.
struct WindowRecord {
  std::string exe;         // file name of the owning program; empty when it cannot be learned
  std::string class_name;  // at most 255 UTF-16 units
  std::string title;       // at most 511 UTF-16 units
  WindowId window = 0;
};

struct MonitorRecord {
  std::string device;
  Rect rect;
  bool primary = false;
};

// A target matched to a live window or monitor.
struct ResolvedTarget {
  enum class Kind { monitor, window };
  Kind kind = Kind::monitor;
  WindowId window = 0;    // window targets
  MonitorRecord monitor;  // monitor targets, as enumerated when resolved
};

class DesktopQuery {
 public:
  virtual ~DesktopQuery() = default;
  // Enumeration order; a failing enumeration yields what it gathered (possibly nothing).
  virtual std::vector<MonitorRecord> monitors() = 0;
  virtual std::vector<WindowRecord> windows() = 0;
  // False once the window has been destroyed, even if its id has been handed out again since.
  // Hidden, minimised or untitled windows are alive.
  virtual bool window_alive(WindowId window) = 0;
};

}  // namespace ostrel::capture
