#include "preferences/preferences_commands.hpp"

#include <utility>

#include "common/file_io.hpp"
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
// half-done change. The file is replaced through a temporary file: a crash or a full disk leaves
// the previous file whole.
template <class T>
Status set_field(PreferencesState& state, std::optional<T> Preferences::*field, T value) {
  auto prefs = state.prefs.lock();
  if (!prefs) return make_error(kPreferencesPoisoned);
  (**prefs).*field = std::move(value);
  auto text = format_preferences(**prefs);
  if (!text) return make_error(kPreferencesFormatFailed + text.error());
  if (auto written = write_file_atomically(state.path, *text); !written) {
    return make_error(kPreferencesSaveFailed + written.error());
  }
  return ok_status();
}

}  // namespace

std::optional<bool> preferences_get_overlay(PreferencesState& state) {
  return get_field(state, &Preferences::overlay);
}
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
