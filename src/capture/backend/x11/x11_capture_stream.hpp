#pragma once
// Pixels from X11: a window through its Composite pixmap, so that covered and partly off-screen
// windows capture whole; a monitor through MIT-SHM GetImage on the root window, or plain GetImage
// where shared memory cannot be used.
#include <memory>

#include "capture/backend/capture_platform.hpp"

namespace ostrel::capture::x11 {

// Error texts are the capture's fixed texts followed by the X error.
Result<std::unique_ptr<CaptureStream>> create_x11_capture(const ResolvedTarget& target);

}  // namespace ostrel::capture::x11
