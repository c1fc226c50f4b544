#pragma once
// Capture on an X11 desktop; chosen once for the process.
#include <memory>

#include "capture/backend/capture_platform.hpp"

namespace ostrel::capture {

// The X11 platform. Without a reachable X display (a Wayland session without X, a headless
// machine) capture is unsupported and every listing is empty.
std::shared_ptr<CapturePlatform> default_capture_platform();

}  // namespace ostrel::capture
