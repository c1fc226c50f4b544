/*
 * Carries out the screen_ commands against the shared ScreenShareState. Settings changes go
 * through the state's save methods, which write the file first, and the reply is built from the
 * saved settings plus a fresh permission check. Commands that touch the running capture lock the
 * worker slot themselves and replace or clear the one optional worker in it. Frames are handed
 * over by sequence number and removed once taken.
 */
#include "screen_share/screen_commands.hpp"

#include "capture/targets/target_resolution.hpp"
#include "screen_share/capture_permission.hpp"
#include "screen_share/settings_view.hpp"

namespace ostrel::screen_share {
namespace {

constexpr std::string_view kSwitchingText = "対象を切り替えています";

Json settings_view(const Settings& settings, bool has_permission) {
  ScreenShareSettingsView view;
  view.enabled = settings.enabled;
  view.has_target = settings.target.has_value();
  if (settings.target) view.target_label = capture::target_label(*settings.target);
  view.declined = settings.declined;
  view.has_permission = has_permission;
  return to_json(view);
}

Json settings_view(ScreenShareState& state, const Settings& settings) {
  return settings_view(settings, capture_capability_allowed(state.platform()));
}

}  // namespace

Json screen_get_settings(ScreenShareState& state) { return settings_view(state, state.snapshot()); }

Json screen_list_targets(capture::CapturePlatform& platform) {
  auto desktop = platform.open_desktop();
  Json out = Json::array();
  for (const auto& item : capture::list_targets(*desktop)) out.push_back(to_json(item));
  return out;
}

Result<Json> screen_set_enabled(ScreenShareState& state, bool enabled) {
  if (!enabled) {
    // Off always stops capture, before the settings are saved.
    state.stop_capture();
    auto saved = state.save_enabled(false);
    if (!saved) return make_error(saved.error());
    return settings_view(state, *saved);
  }
  if (!state.platform().capture_supported()) return make_error("この環境では画面を取得できません");
  // The platform is asked only when capture is not already allowed; a refusal saves enabled off
  // and declined on, and a grant falls through to the normal enable, which clears declined.
  if (!capture_capability_allowed(state.platform()) && request_capture_access(state.platform())) {
    auto saved = state.save_declined();
    if (!saved) return make_error(saved.error());
    // Permission is known to be missing here, so the platform is not asked again.
    return settings_view(*saved, /*has_permission=*/false);
  }
  auto saved = state.save_enabled(true);
  if (!saved) return make_error(saved.error());
  return settings_view(state, *saved);
}

Result<Json> screen_set_target(AppHandle& app, ScreenShareState& state, const TargetRef& target) {
  auto saved = state.save_target(target);
  if (!saved) return make_error(saved.error());
  // The target is saved before the worker lock is taken, so if the lock fails the new target is
  // already stored.
  auto slot = state.capture().lock();
  if (!slot) return make_error("対象を切り替えられません");
  auto& worker = **slot;
  // Only a registered worker is restarted; with none, the new target is just saved for the next
  // start.
  if (worker) {
    worker.reset();
    capture::emit_capture_state(app, target, false, std::string(kSwitchingText));
    auto spawned = capture::spawn_capture_worker(app, target, state.worker_services());
    if (!spawned) {
      // On a failed spawn the slot stays empty and the page receives the error as the capture
      // state.
      capture::emit_capture_state(app, target, false, spawned.error());
      return make_error(spawned.error());
    }
    worker.emplace(std::move(*spawned));
  }
  return settings_view(state, *saved);
}

Result<Json> screen_decline(ScreenShareState& state) {
  auto saved = state.save_declined();
  if (!saved) return make_error(saved.error());
  return settings_view(state, *saved);
}

Result<Json> screen_start(AppHandle& app, ScreenShareState& state) {
  const Settings settings = state.snapshot();
  if (!settings.enabled) return make_error("設定が有効ではありません");
  if (!settings.target) return make_error("対象が選ばれていません");
  auto slot = state.capture().lock();
  if (!slot) return make_error("キャプチャを開始できません");
  auto& worker = **slot;
  // A registered worker counts as running, even one whose thread has ended by itself.
  if (worker) return Json(nullptr);
  auto spawned = capture::spawn_capture_worker(app, *settings.target, state.worker_services());
  if (!spawned) return make_error(spawned.error());
  worker.emplace(std::move(*spawned));
  return Json(nullptr);
}

Json screen_stop(ScreenShareState& state) {
  state.stop_capture();
  return Json(nullptr);
}

Result<std::vector<std::uint8_t>> screen_take_frame(ScreenShareState& state, std::uint64_t seq) {
  auto slot = state.capture().lock();
  if (!slot) return make_error("取得できません");
  auto& worker = **slot;
  if (!worker) return make_error("撮影していません");
  auto frame = worker->latest_frame().lock();
  // The frame must still be present and carry exactly seq: take_frame(7) after frame 8 arrived, or
  // a second take_frame(7), both get the same error.
  if (!frame || !**frame || (**frame)->seq != seq) return make_error("その画像はもうありません");
  auto jpeg = std::move((**frame)->jpeg);
  (**frame).reset();
  return jpeg;
}

}  // namespace ostrel::screen_share
