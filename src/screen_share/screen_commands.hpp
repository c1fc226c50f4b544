#pragma once
// Bodies of the screen_ commands. Each returns its reply value or the user-facing message.
#include <cstdint>
#include <vector>

#include "capture/backend/capture_platform.hpp"
#include "common/app_handle.hpp"
#include "common/result.hpp"
#include "common/strict_json.hpp"
#include "screen_share/screen_share_state.hpp"

namespace ostrel::screen_share {

Json screen_get_settings(ScreenShareState& state);
Json screen_list_targets(capture::CapturePlatform& platform);
Result<Json> screen_set_enabled(ScreenShareState& state, bool enabled);
Result<Json> screen_set_target(AppHandle& app, ScreenShareState& state, const TargetRef& target);
Result<Json> screen_decline(ScreenShareState& state);
Result<Json> screen_start(AppHandle& app, ScreenShareState& state);
Json screen_stop(ScreenShareState& state);
// The JPEG bytes of the frame announced with seq, handed out once.
Result<std::vector<std::uint8_t>> screen_take_frame(ScreenShareState& state, std::uint64_t seq);

}  // namespace ostrel::screen_share
