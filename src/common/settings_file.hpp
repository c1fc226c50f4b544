#pragma once
// The host's settings files (preferences.json, screen_share.json): the folder is created when
// missing, and a file that is missing, unreadable or malformed means the defaults.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace ostrel {

// Far above any real settings file.
inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// The configuration folder as resolved, or "." when it could not be.
std::filesystem::path settings_folder(const Result<std::filesystem::path>& config_dir);

// folder / file_name, after creating folder (errors ignored: the first save reports them).
std::filesystem::path prepare_settings_file(const std::filesystem::path& folder, std::string_view file_name);

// Removes the temporary files that interrupted writes left behind, then reads the file. Nothing
// when it is missing or cannot be read, silently; nothing and one warning line when it is not a
// regular file or is longer than kMaxSettingsFileBytes.
std::optional<std::string> read_settings_text(const std::filesystem::path& path);

// The file parsed by parse (returning std::optional<T> or Result<T>), or T{} when the file cannot
// be read or parse refuses it.
template <class T, class Parse>
T read_settings_or_default(const std::filesystem::path& path, Parse&& parse) {
  if (auto text = read_settings_text(path)) {
    if (auto parsed = parse(*text)) return std::move(*parsed);
  }
  return T{};
}

}  // namespace ostrel
