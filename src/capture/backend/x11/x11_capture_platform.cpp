/*
 * Gives the process one X11 capture platform, created on first use and shared afterwards. Each
 * probe, desktop query and capture opens its own X connection. The inherited consent methods
 * follow capture_supported, so a reachable display both allows capture and grants access.
 */
#include "capture/backend/x11/x11_capture_platform.hpp"

#include "capture/backend/x11/x11_capture_stream.hpp"
#include "capture/targets/x11/x11_desktop_query.hpp"

namespace ostrel::capture {
namespace {

class X11CapturePlatform final : public CapturePlatform {
 public:
  // Opens a connection only to probe it; the connection is dropped at once.
  bool capture_supported() override { return x11::Connection::open().ok(); }

  std::unique_ptr<DesktopQuery> open_desktop() override {
    auto connection = x11::Connection::open();
    // A query built without a connection lists nothing.
    if (!connection) return std::make_unique<x11::X11DesktopQuery>(std::nullopt);
    return std::make_unique<x11::X11DesktopQuery>(std::move(*connection));
  }

  Result<std::unique_ptr<CaptureStream>> create_capture(const ResolvedTarget& target,
                                                        std::chrono::nanoseconds /*min_interval*/) override {
    // X11 hands out pixels on request; there is no frame rate to limit.
    return x11::create_x11_capture(target);
  }
};

}  // namespace

std::shared_ptr<CapturePlatform> default_capture_platform() {
  // A function-local static, so it is constructed once even when called from several threads.
  static const auto platform = std::make_shared<X11CapturePlatform>();
  return platform;
}

}  // namespace ostrel::capture
