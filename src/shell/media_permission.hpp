#pragma once
// Which device permissions the web view grants: the microphone, to the page's own origin only.
#include <string_view>

namespace ostrel::shell {

enum class MediaFeature {
  audio_capture,
  video_capture,
  audio_video_capture,
  desktop_video_capture,
  desktop_audio_video_capture,
  geolocation,
  notifications,
  mouse_lock,
  other,
};

enum class PermissionDecision { grant, deny };

// `origin` is the requesting origin as the web view reports it; `own_origin` the origin of the
// page the window loaded. Both are compared as "scheme://host[:port]", case-insensitively, with
// any trailing "/" ignored.
PermissionDecision media_permission_decision(std::string_view origin, std::string_view own_origin,
                                             MediaFeature feature);

}  // namespace ostrel::shell
