/*
 * Decides the web view's feature requests through the media permission policy: the Qt feature is
 * translated to a MediaFeature, the requesting origin is reduced to scheme, user info, host and
 * port, and only a grant decision for that origin against kAssetOrigin lets the feature through.
 */
#include "shell/web_permissions.hpp"

#include "shell/asset_scheme.hpp"
#include "shell/media_permission.hpp"

namespace ostrel::shell {
namespace {

// Each listed Qt feature maps to the MediaFeature of the same meaning; the switch has no default,
// so unlisted values leave it.
MediaFeature media_feature(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return MediaFeature::audio_capture;
    case QWebEnginePage::MediaVideoCapture:
      return MediaFeature::video_capture;
    case QWebEnginePage::MediaAudioVideoCapture:
      return MediaFeature::audio_video_capture;
    case QWebEnginePage::DesktopVideoCapture:
      return MediaFeature::desktop_video_capture;
    case QWebEnginePage::DesktopAudioVideoCapture:
      return MediaFeature::desktop_audio_video_capture;
    case QWebEnginePage::Geolocation:
      return MediaFeature::geolocation;
    case QWebEnginePage::Notifications:
      return MediaFeature::notifications;
    case QWebEnginePage::MouseLock:
      return MediaFeature::mouse_lock;
  }
  // Any feature not listed above, such as clipboard or pointer requests, reaches the policy as
  // other.
  return MediaFeature::other;
}

}  // namespace

bool grant_feature(const QUrl& origin, QWebEnginePage::Feature feature) {
  // User info is kept: "ostrel://x@localhost" is not our origin.
  const std::string requested =
      origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toStdString();
  // The policy gets both origins as text, so an origin that differs only in port or case is a
  // different string here.
  return media_permission_decision(requested, kAssetOrigin, media_feature(feature)) == PermissionDecision::grant;
}

}  // namespace ostrel::shell
