#pragma once
// Reading one of the application's settings files (preferences.json, screen_share.json) at start.
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel {

// Far above any real settings file.
inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// Creates the file's folder, removes the temporary files that interrupted writes left behind,
// and reads the file. Nothing (the caller's defaults) when it is missing or cannot be read, and
// then silently; nothing and one warning line when it is not a regular file or is too long.
std::optional<std::string> read_settings_file(const std::filesystem::path& path);

}  // namespace ostrel
