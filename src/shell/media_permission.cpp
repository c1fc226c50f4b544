/*
 * Decides device permission requests: only audio capture can be granted, and only when the
 * requesting origin matches the window's own origin after both are normalized.
 */
#include "shell/media_permission.hpp"

#include <string>

#include "common/lowercase.hpp"

namespace ostrel::shell {
namespace {

std::string normal_origin(std::string_view origin) {
  while (origin.ends_with('/')) origin.remove_suffix(1);
  return lowercase(origin);
}

}  // namespace

PermissionDecision media_permission_decision(std::string_view origin, std::string_view own_origin,
                                             MediaFeature feature) {
  // Combined audio-and-video requests also end here and are denied.
  if (feature != MediaFeature::audio_capture) return PermissionDecision::deny;
  const auto own = normal_origin(own_origin);
  // An opaque origin ("null") or an unknown own origin never matches.
  if (own.empty() || own == "null" || own.find("://") == std::string::npos) return PermissionDecision::deny;
  return normal_origin(origin) == own ? PermissionDecision::grant : PermissionDecision::deny;
}

}  // namespace ostrel::shell
