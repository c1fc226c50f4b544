#include "common/settings_file.hpp"

#include <fmt/format.h>

#include <system_error>

#include "common/file_io.hpp"
#include "common/log.hpp"
#include "common/strict_json.hpp"

namespace ostrel {

// The cap on writes stands for both bounds of the reader: the file's length and the JSON text's.
static_assert(kMaxSettingsFileBytes <= kMaxJsonBytes);

std::filesystem::path settings_folder(const Result<std::filesystem::path>& config_dir) {
  return config_dir ? *config_dir : std::filesystem::path(".");
}

std::filesystem::path prepare_settings_file(const std::filesystem::path& folder, std::string_view file_name) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder / file_name;
}

std::optional<std::string> read_settings_text(const std::filesystem::path& path) {
  remove_stale_temp_files(path);
  auto read = read_regular_file(path, kMaxSettingsFileBytes);
  switch (read.outcome) {
    case FileRead::Outcome::read:
      return std::move(read.text);
    case FileRead::Outcome::refused:
      log::warn("app_lib", fmt::format("{} is ignored ({}); the defaults apply", path.string(), read.text));
      return std::nullopt;
    case FileRead::Outcome::failed:
      break;
  }
  return std::nullopt;
}

Status write_settings_text(const std::filesystem::path& path, std::string_view text) {
  if (text.size() > kMaxSettingsFileBytes) {
    return make_error(
        fmt::format("{} bytes, longer than the {} bytes a settings file may hold", text.size(), kMaxSettingsFileBytes));
  }
  // The folder may have been removed while the application ran; a failure shows in the write.
  if (path.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  return write_file_atomically(path, text);
}

}  // namespace ostrel
