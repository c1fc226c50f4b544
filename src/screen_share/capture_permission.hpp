#pragma once
// The capture consent of the desktop, asked anew every time and never stored.
#include "capture/backend/capture_platform.hpp"

namespace ostrel::screen_share {

// True when capture is allowed now. A desktop without a consent (X11) allows it whenever capture
// is available at all.
bool capture_capability_allowed(capture::CapturePlatform& platform);

// Asks for access; true when access was NOT granted. May wait for the user.
bool request_capture_access(capture::CapturePlatform& platform);

}  // namespace ostrel::screen_share
