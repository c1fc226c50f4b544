#pragma once
// The reply of the screen_ commands that show the settings, in its compact JSON form: every key
// present, in a fixed order, absent values as null.
#include <optional>
#include <string>

#include "common/strict_json.hpp"

namespace ostrel::screen_share {

struct ScreenShareSettingsView {
  bool enabled = false;
  std::optional<std::string> target_label;
  bool has_target = false;
  bool declined = false;
  bool has_permission = false;
};

Json to_json(const ScreenShareSettingsView& view);

}  // namespace ostrel::screen_share
