#include "common/settings_file.hpp"

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/log.hpp"

namespace ostrel {

std::optional<std::string> read_settings_file(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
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

}  // namespace ostrel
