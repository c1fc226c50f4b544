#pragma once
// The one resolver for the application's folders (XDG rules on Linux). Tests point HOME and XDG_*
// at temporary folders.
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace ostrel {

inline constexpr std::string_view kAppIdentifier = "us.tamsor.desktop";

struct AppPaths {
  // $XDG_CONFIG_HOME/us.tamsor.desktop (preferences.json, screen_share.json)
  static Result<std::filesystem::path> config_dir();
  // $XDG_DATA_HOME/us.tamsor.desktop
  static Result<std::filesystem::path> data_dir();
  // data_dir()/logs
  static Result<std::filesystem::path> log_dir();
  // $XDG_DOWNLOAD_DIR, else user-dirs.dirs, else ~/Downloads
  static Result<std::filesystem::path> download_dir();
  // The executable's folder (THIRD_PARTY_NOTICES.txt)
  static Result<std::filesystem::path> resource_dir();
};

}  // namespace ostrel
