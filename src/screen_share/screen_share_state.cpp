/*
 * Holds the screen-share settings and the capture worker slot, each behind its own Guarded lock.
 * Every change goes through save, which copies the current settings, applies the change to the
 * copy and hands both to save_settings, so memory follows the file only once it is written. The
 * loaders build the state from the configuration folder and the chosen capture platform.
 */
#include "screen_share/screen_share_state.hpp"

#include "common/app_paths.hpp"
#include "common/settings_file.hpp"

namespace ostrel::screen_share {

ScreenShareState::ScreenShareState(std::filesystem::path settings_path, Settings settings,
                                   capture::WorkerServices services)
    : settings_path_(std::move(settings_path)), services_(std::move(services)), settings_(std::move(settings)) {}

Settings ScreenShareState::snapshot() {
  auto settings = settings_.lock();
  // A poisoned lock yields the defaults: disabled, no target, not declined.
  if (!settings) return Settings{};
  return **settings;
}

template <class Change>
Result<Settings> ScreenShareState::save(Change&& change) {
  auto settings = settings_.lock();
  if (!settings) return make_error("設定を更新できません");
  Settings changed = **settings;
  change(changed);
  // Kept only once the file holds it: a refused or failed save changes nothing.
  auto saved = save_settings(settings_path_, **settings, std::move(changed), settings_file_text,
                             SaveMessages{"設定を書き出せません: ", "設定を保存できません: "});
  if (!saved) return make_error(saved.error());
  // Returns what memory now holds, which after a successful save is the changed copy.
  return **settings;
}

Result<Settings> ScreenShareState::save_declined() {
  return save([](Settings& s) {
    s.enabled = false;
    s.declined = true;
  });
}

Result<Settings> ScreenShareState::save_target(const TargetRef& target) {
  return save([&](Settings& s) {
    s.target = target;
    // Choosing a target also clears an earlier decline.
    s.declined = false;
  });
}

Result<Settings> ScreenShareState::save_enabled(bool enabled) {
  return save([&](Settings& s) {
    s.enabled = enabled;
    // Enabling clears declined; disabling leaves it as it was.
    if (enabled) s.declined = false;
  });
}

void ScreenShareState::stop_capture() {
  auto slot = capture_.lock();
  // A poisoned capture lock leaves any registered worker running.
  if (!slot) return;
  // The worker's destructor sets its stop flag and joins its thread, all under the capture lock.
  (**slot).reset();
}

std::shared_ptr<ScreenShareState> load_screen_share_state_from(const std::filesystem::path& config_dir,
                                                               capture::WorkerServices services) {
  auto path = prepare_settings_file(config_dir, kSettingsFileName);
  auto settings = read_settings_or_default<Settings>(path, read_settings);
  return std::make_shared<ScreenShareState>(std::move(path), std::move(settings), std::move(services));
}

std::shared_ptr<ScreenShareState> load_screen_share_state(std::shared_ptr<capture::CapturePlatform> platform) {
  capture::WorkerServices services;
  services.platform = std::move(platform);
  return load_screen_share_state_from(settings_folder(AppPaths::config_dir()), std::move(services));
}

}  // namespace ostrel::screen_share
