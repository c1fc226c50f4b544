#pragma once
// The bodies of the preferences_ commands. Getters never fail and answer absent (null) when
// the state is poisoned; setters store the value as present and rewrite the whole file, or answer
// with a fixed Japanese message and change nothing (a value whose file would be longer than the
// reader accepts is refused the same way).
#include <optional>
#include <string>

#include "common/result.hpp"
#include "preferences/preferences.hpp"

namespace ostrel {

inline constexpr const char* kPreferencesPoisoned = "好みを更新できません";
inline constexpr const char* kPreferencesFormatFailed = "好みを書き出せません: ";
inline constexpr const char* kPreferencesSaveFailed = "好みを保存できません: ";

std::optional<bool> preferences_get_overlay(PreferencesState& state);
Status preferences_set_overlay(PreferencesState& state, bool overlay);

std::optional<std::string> preferences_get_language(PreferencesState& state);
Status preferences_set_language(PreferencesState& state, std::string language);

std::optional<MicNoticeAcceptance> preferences_get_mic_notice(PreferencesState& state);
Status preferences_set_mic_notice(PreferencesState& state, std::string version, std::string accepted_at);

std::optional<bool> preferences_get_controls_collapsed(PreferencesState& state);
Status preferences_set_controls_collapsed(PreferencesState& state, bool collapsed);

}  // namespace ostrel
