#pragma once
// The user's preferences for the page: kept in memory in PreferencesState and on disk in
// preferences.json in the configuration folder. The file is read once, when the state is built.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/guarded.hpp"
#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace ostrel {

// The accepted version of the microphone notice; both texts are stored as the page sent them.
struct MicNoticeAcceptance {
  std::string version;
  std::string accepted_at;
  bool operator==(const MicNoticeAcceptance&) const = default;
};

// {"version": ..., "acceptedAt": ...}
void to_json(Json& out, const MicNoticeAcceptance& notice);

// Every field optional; absent is distinct from false and from the empty text.
struct Preferences {
  std::optional<std::string> language{};
  std::optional<bool> overlay{};
  std::optional<bool> controls_collapsed{};
  std::optional<bool> mic_notice_accepted{};  // carried through the file; no command reads or sets it
  std::optional<MicNoticeAcceptance> mic_notice{};
  bool operator==(const Preferences&) const = default;
};

struct PreferencesState {
  PreferencesState(std::filesystem::path file_path, Preferences initial)
      : path(std::move(file_path)), prefs(std::move(initial)) {}

  const std::filesystem::path path;  // preferences.json, fixed when the state is built
  Guarded<Preferences> prefs;
};

inline constexpr const char* kPreferencesFileName = "preferences.json";

// Never fails: the configuration folder is "." when it cannot be resolved, the folder is created
// if missing (errors ignored), and a missing or unreadable file gives every field absent.
std::shared_ptr<PreferencesState> load_preferences_state();
// The same with the folder resolution given (what the resolver returned).
std::shared_ptr<PreferencesState> load_preferences_state(const Result<std::filesystem::path>& config_dir);

}  // namespace ostrel
