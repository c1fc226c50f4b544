#pragma once
// The capture facilities of one windowing system, chosen once at start-up. Nothing here includes
// a windowing system's headers.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/targets/desktop_query.hpp"
#include "common/result.hpp"

namespace ostrel::capture {

// One frame in main memory: BGRX/BGRA rows from the top, each row_pitch bytes long, of which the
// first 4 × width hold pixels.
struct CapturedFrame {
  std::vector<std::uint8_t> pixels;
  std::chrono::nanoseconds age{0};  // how long before the read the frame was taken; never negative
  std::uint32_t row_pitch = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A running capture of one window or monitor; used and destroyed on the thread that made it.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // Nothing when no frame came within the wait (minimised window, locked screen); an error text
  // when reading a frame failed.
  virtual Result<std::optional<CapturedFrame>> read_next_frame(std::chrono::nanoseconds longest_wait) = 0;
};

class CapturePlatform {
 public:
  virtual ~CapturePlatform() = default;

  // Whether capture is available here at all.
  virtual bool capture_supported() = 0;

  // The capture consent of the system. A system without one (X11) allows capture whenever capture
  // is available, and asking changes nothing.
  virtual bool access_allowed() { return capture_supported(); }
  virtual bool request_access() { return access_allowed(); }  // true when granted; may block

  // A desktop query for the calling thread. One that cannot reach the desktop enumerates nothing.
  virtual std::unique_ptr<DesktopQuery> open_desktop() = 0;

  // Starts capturing; the error is a user-facing text.
  virtual Result<std::unique_ptr<CaptureStream>> create_capture(const ResolvedTarget& target,
                                                                std::chrono::nanoseconds min_interval) = 0;
};

}  // namespace ostrel::capture
