/*
 * Turns stored targets into user-facing labels and list entries, and matches a stored TargetRef
 * against what a DesktopQuery reports now. list_targets and resolve_target enumerate the desktop
 * afresh on each call. target_is_alive later checks whether a resolved window or monitor is still
 * there.
 */
#include "capture/targets/target_resolution.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::capture {

std::string target_label(const TargetRef& target) {
  if (target.is_monitor()) return fmt::format("画面全体（{}）", target.device);
  if (target.title.empty()) return target.exe;
  return fmt::format("{}（{}）", target.title, target.exe);
}

std::vector<TargetListItem> list_targets(DesktopQuery& desktop) {
  std::vector<TargetListItem> items;
  for (auto& monitor : desktop.monitors()) {
    auto target = TargetRef::monitor(monitor.device);
    auto label = fmt::format("{} {}x{}{}", target_label(target), monitor.rect.width(), monitor.rect.height(),
                             monitor.primary ? " ＊主" : "");
    items.push_back({std::move(label), std::move(target)});
  }
  for (auto& window : desktop.windows()) {
    auto target = TargetRef::window(std::move(window.exe), std::move(window.class_name), std::move(window.title));
    auto label = target_label(target);
    items.push_back({std::move(label), std::move(target)});
  }
  return items;
}

Result<ResolvedTarget> resolve_target(DesktopQuery& desktop, const TargetRef& target) {
  ResolvedTarget resolved;
  if (target.is_monitor()) {
    for (auto& monitor : desktop.monitors()) {
      if (monitor.device != target.device) continue;
      resolved.kind = ResolvedTarget::Kind::monitor;
      resolved.monitor = std::move(monitor);
      return resolved;
    }
    return make_error(fmt::format("モニタ {} が見つかりません", target.device));
  }

  // Windows are enumerated once so both passes below see the same list. An exact match on program,
  // class and title wins even when other windows share program and class: stored title "A" with
  // live windows titled "A" and "B" resolves to "A".
  const auto windows = desktop.windows();
  resolved.kind = ResolvedTarget::Kind::window;
  for (const auto& w : windows) {
    if (w.exe == target.exe && w.class_name == target.class_name && w.title == target.title) {
      resolved.window = w.window;
      return resolved;
    }
  }
  // The title may have changed since the target was stored: one window of that program and
  // class is taken to be it, several are ambiguous.
  const WindowRecord* only = nullptr;
  size_t count = 0;
  for (const auto& w : windows) {
    if (w.exe != target.exe || w.class_name != target.class_name) continue;
    // Only the first match is kept, but counting goes on so that a second match makes the result
    // ambiguous: with stored title "C" and those two windows, count is 2 and the call fails.
    if (count++ == 0) only = &w;
  }
  if (count == 0) return make_error(fmt::format("{} のウィンドウが見つかりません", target.exe));
  if (count > 1) {
    return make_error(
        fmt::format("{} のウィンドウが {} 個あり、どれが保存した対象か確認できません", target.exe, count));
  }
  resolved.window = only->window;
  return resolved;
}

bool target_is_alive(DesktopQuery& desktop, const ResolvedTarget& resolved, const TargetRef& target) {
  if (resolved.kind == ResolvedTarget::Kind::window) return desktop.window_alive(resolved.window);
  // A monitor stays alive while a monitor with the stored device name is listed; the resolved
  // record itself is not compared.
  const auto monitors = desktop.monitors();
  return std::any_of(monitors.begin(), monitors.end(),
                     [&](const MonitorRecord& m) { return m.device == target.device; });
}

}  // namespace ostrel::capture
