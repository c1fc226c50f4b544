/*
 * Thin wrappers over the capture platform; request_capture_access negates the platform's answer so
 * that true means refused.
 */
#include "screen_share/capture_permission.hpp"

namespace ostrel::screen_share {

bool capture_capability_allowed(capture::CapturePlatform& platform) { return platform.access_allowed(); }

bool request_capture_access(capture::CapturePlatform& platform) { return !platform.request_access(); }

}  // namespace ostrel::screen_share
