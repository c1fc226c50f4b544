/*
 * Tests the decision for a page's permission requests: only audio capture is granted, and only
 * when the requesting origin matches the app's own origin.
 */
#include "shell/media_permission.hpp"

#include <gtest/gtest.h>

namespace ostrel::shell {
namespace {

// The app's own origin that each request is compared with.
constexpr const char* kOwn = "ostrel://localhost";

// Origins compare without case and a trailing slash. Any video, desktop or other feature is denied
// even for the own origin. A host that only starts with localhost, another scheme, "null" and an
// empty origin are denied.
TEST(MediaPermission, OnlyTheMicrophoneForOurOwnOrigin) {
  const struct {
    const char* origin;
    MediaFeature feature;
    PermissionDecision expected;
  } cases[] = {
      {"ostrel://localhost", MediaFeature::audio_capture, PermissionDecision::grant},
      {"OSTREL://LOCALHOST/", MediaFeature::audio_capture, PermissionDecision::grant},
      {"ostrel://localhost", MediaFeature::audio_video_capture, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::video_capture, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::desktop_video_capture, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::desktop_audio_video_capture, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::geolocation, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::notifications, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::mouse_lock, PermissionDecision::deny},
      {"ostrel://localhost", MediaFeature::other, PermissionDecision::deny},
      {"https://evil.example", MediaFeature::audio_capture, PermissionDecision::deny},
      {"ostrel://localhost.evil.example", MediaFeature::audio_capture, PermissionDecision::deny},
      {"http://localhost", MediaFeature::audio_capture, PermissionDecision::deny},
      {"null", MediaFeature::audio_capture, PermissionDecision::deny},
      {"", MediaFeature::audio_capture, PermissionDecision::deny},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(media_permission_decision(c.origin, kOwn, c.feature), c.expected) << c.origin;
  }
}

// When the own origin is itself "null" or empty, an equal request origin is still denied.
TEST(MediaPermission, NoOwnOriginGrantsNothing) {
  EXPECT_EQ(media_permission_decision("null", "null", MediaFeature::audio_capture), PermissionDecision::deny);
  EXPECT_EQ(media_permission_decision("", "", MediaFeature::audio_capture), PermissionDecision::deny);
}

}  // namespace
}  // namespace ostrel::shell
