#include "common/settings_file.hpp"

#include <system_error>

#include "common/file_io.hpp"

namespace ostrel {

std::filesystem::path settings_folder(const Result<std::filesystem::path>& config_dir) {
  return config_dir ? *config_dir : std::filesystem::path(".");
}

std::filesystem::path prepare_settings_file(const std::filesystem::path& folder, std::string_view file_name) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder / file_name;
}

std::optional<std::string> read_settings_text(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace ostrel
