#include "preferences/preferences_commands.hpp"

#include <utility>

#include "common/settings_file.hpp"
#include "preferences/preferences_file.hpp"

namespace ostrel {
namespace {

template <class T>
std::optional<T> get_field(PreferencesState& state, std::optional<T> Preferences::*field) {
  auto prefs = state.prefs.lock();
  if (!prefs) return std::nullopt;
  return (**prefs).*field;
}

// The lock is held through the file write, so writes never overlap and a getter never sees a
// half-done change. The new value is kept only once the file holds it: a refused or failed save
// changes nothing, and the next save of another field cannot write it either.
template <class T>
Status set_field(PreferencesState& state, std::optional<T> Preferences::*field, T value) {
  auto prefs = state.prefs.lock();
  if (!prefs) return make_error(kPreferencesPoisoned);
  Preferences changed = **prefs;
  changed.*field = std::move(value);
  return save_settings(state.path, **prefs, std::move(changed), format_preferences,
                       SaveMessages{kPreferencesFormatFailed, kPreferencesSaveFailed});
}

}  // namespace

std::optional<bool> preferences_get_overlay(PreferencesState& state) { return get_field(state, &Preferences::overlay); }
Status preferences_set_overlay(PreferencesState& state, bool overlay) {
  return set_field(state, &Preferences::overlay, overlay);
}

std::optional<std::string> preferences_get_language(PreferencesState& state) {
  return get_field(state, &Preferences::language);
}
Status preferences_set_language(PreferencesState& state, std::string language) {
  return set_field(state, &Preferences::language, std::move(language));
}

std::optional<MicNoticeAcceptance> preferences_get_mic_notice(PreferencesState& state) {
  return get_field(state, &Preferences::mic_notice);
}
Status preferences_set_mic_notice(PreferencesState& state, std::string version, std::string accepted_at) {
  return set_field(state, &Preferences::mic_notice, MicNoticeAcceptance{std::move(version), std::move(accepted_at)});
}

std::optional<bool> preferences_get_controls_collapsed(PreferencesState& state) {
  return get_field(state, &Preferences::controls_collapsed);
}
Status preferences_set_controls_collapsed(PreferencesState& state, bool collapsed) {
  return set_field(state, &Preferences::controls_collapsed, collapsed);
}

}  // namespace ostrel
