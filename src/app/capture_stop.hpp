#pragma once
#include "common/app_handle.hpp"

namespace ostrel {

// Stops a running screen capture, if the screen-share state is registered and a capture runs.
// Never fails; returns once the capture thread has ended.
void stop_running_capture(AppHandle& app);

}  // namespace ostrel
