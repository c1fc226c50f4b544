/*
 * Serializes the microphone notice acceptance and builds the shared preferences state, reading the
 * settings file once from the configuration folder.
 */
#include "preferences/preferences.hpp"

#include "common/app_paths.hpp"
#include "common/settings_file.hpp"
#include "preferences/preferences_file.hpp"

namespace ostrel {

void to_json(Json& out, const MicNoticeAcceptance& notice) {
  out = Json{{"version", notice.version}, {"acceptedAt", notice.accepted_at}};
}

std::shared_ptr<PreferencesState> load_preferences_state(const Result<std::filesystem::path>& config_dir) {
  // The state keeps this path for every later save, whether or not the read succeeds.
  auto path = prepare_settings_file(settings_folder(config_dir), kPreferencesFileName);
  auto prefs = read_settings_or_default<Preferences>(path, parse_preferences);
  return std::make_shared<PreferencesState>(std::move(path), std::move(prefs));
}

std::shared_ptr<PreferencesState> load_preferences_state() { return load_preferences_state(AppPaths::config_dir()); }

}  // namespace ostrel
