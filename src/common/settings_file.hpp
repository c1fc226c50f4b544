#pragma once
// The host's settings files (preferences.json, screen_share.json): the folder is created when
// missing, a file that is missing, unreadable or malformed means the defaults, and a save writes
// only what the reader accepts.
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

// Writes text as the file at path through a temporary file, creating the folder again when it has
// gone. Text longer than the reader accepts is refused, so that what is saved is read back at the
// next start. Errors: the system's text (os_error_text) or the size refusal.
Status write_settings_text(const std::filesystem::path& path, std::string_view text);

// The fixed texts a store rejects a save with, each followed by the detail.
struct SaveMessages {
  std::string_view format_failed;  // the value could not be written out as text
  std::string_view save_failed;    // the text could not be saved (too long, or the system refused)
};

// Saves changed (formatted by format, returning Result<std::string>) and only then makes it the
// current value: a refused or failed save leaves memory, like the file, as it was. Call it under
// the lock that guards current, so that saves never overlap.
template <class T, class Format>
Status save_settings(const std::filesystem::path& path, T& current, T changed, Format&& format,
                     const SaveMessages& messages) {
  auto text = format(changed);
  if (!text) return make_error(std::string(messages.format_failed) + text.error());
  if (auto written = write_settings_text(path, *text); !written) {
    return make_error(std::string(messages.save_failed) + written.error());
  }
  current = std::move(changed);
  return ok_status();
}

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
