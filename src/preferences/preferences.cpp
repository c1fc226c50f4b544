#include "preferences/preferences.hpp"

#include "common/app_paths.hpp"
#include "common/settings_file.hpp"
#include "preferences/preferences_file.hpp"

namespace ostrel {

void to_json(Json& out, const MicNoticeAcceptance& notice) {
  out = Json{{"version", notice.version}, {"acceptedAt", notice.accepted_at}};
}

std::shared_ptr<PreferencesState> load_preferences_state(const Result<std::filesystem::path>& config_dir) {
  const std::filesystem::path folder = config_dir ? *config_dir : std::filesystem::path(".");
  auto path = folder / kPreferencesFileName;
  Preferences prefs;
  // A missing, unreadable or malformed file means defaults.
  if (auto text = read_settings_file(path)) {
    if (auto parsed = parse_preferences(*text)) prefs = std::move(*parsed);
  }
  return std::make_shared<PreferencesState>(std::move(path), std::move(prefs));
}

std::shared_ptr<PreferencesState> load_preferences_state() { return load_preferences_state(AppPaths::config_dir()); }

}  // namespace ostrel
