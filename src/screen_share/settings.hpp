#pragma once
// The screen-share settings and the text of screen_share.json.
#include <optional>
#include <string>
#include <string_view>

#include "capture/targets/target_ref.hpp"
#include "common/result.hpp"

namespace ostrel::screen_share {

using capture::TargetRef;

struct Settings {
  bool enabled = false;
  std::optional<TargetRef> target;
  bool declined = false;

  bool operator==(const Settings&) const = default;
};

// Two-space indented object with "enabled", "target" (null when absent) and "declined", no final
// line feed. Fails only when a text is not valid UTF-8.
Result<std::string> settings_file_text(const Settings& settings);

// The whole file text: one object ({"enabled", "declined" required, "target" optional or null}) or
// a three-element array [enabled, target, declined], nothing but JSON white space around it.
Result<Settings> read_settings(std::string_view text);

}  // namespace ostrel::screen_share
