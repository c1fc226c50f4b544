#pragma once
// The one managed state of screen capture: where screen_share.json lies, the settings behind one
// lock and the registered capture worker behind another. The two locks are never held together.
#include <filesystem>
#include <memory>
#include <optional>

#include "capture/session/capture_worker.hpp"
#include "common/app_handle.hpp"
#include "common/guarded.hpp"
#include "common/result.hpp"
#include "screen_share/settings.hpp"

namespace ostrel::screen_share {

inline constexpr std::string_view kSettingsFileName = "screen_share.json";

class ScreenShareState {
 public:
  ScreenShareState(std::filesystem::path settings_path, Settings settings, capture::WorkerServices services);

  const std::filesystem::path& settings_path() const { return settings_path_; }
  capture::CapturePlatform& platform() { return *services_.platform; }
  const capture::WorkerServices& worker_services() const { return services_; }

  // A copy of the settings; the defaults when the lock is poisoned.
  Settings snapshot();

  // Each rewrites the whole file with the change and then keeps it in memory, returning the
  // settings after the change. Errors: "設定を更新できません", "設定を書き出せません: …",
  // "設定を保存できません: …" (a file longer than the reader accepts included); after any of them
  // file and memory are as they were.
  Result<Settings> save_declined();
  Result<Settings> save_target(const TargetRef& target);
  Result<Settings> save_enabled(bool enabled);

  // Stops and unregisters a worker, waiting for its thread. Does nothing when the lock is poisoned.
  void stop_capture();

  // The registered worker; the screen commands lock it themselves.
  Guarded<std::optional<capture::CaptureWorker>>& capture() { return capture_; }

  // For tests of the poisoned paths.
  Guarded<Settings>& settings_lock() { return settings_; }

 private:
  template <class Change>
  Result<Settings> save(Change&& change);

  std::filesystem::path settings_path_;
  capture::WorkerServices services_;
  Guarded<Settings> settings_;
  // Declared last: a worker still registered when the state goes is stopped before anything else.
  Guarded<std::optional<capture::CaptureWorker>> capture_;
};

// Reads screen_share.json from config_dir (created when missing); a missing or unreadable file
// means the defaults, silently.
std::shared_ptr<ScreenShareState> load_screen_share_state_from(const std::filesystem::path& config_dir,
                                                               capture::WorkerServices services);

// The application's configuration folder (or "." when it cannot be resolved) and the capture
// platform that the start-up chose.
std::shared_ptr<ScreenShareState> load_screen_share_state(std::shared_ptr<capture::CapturePlatform> platform);

}  // namespace ostrel::screen_share
