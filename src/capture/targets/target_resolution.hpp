#pragma once
// Labels of targets, the target list, and matching a stored target to a live window or monitor.
#include <string>
#include <vector>

#include "capture/targets/desktop_query.hpp"
#include "capture/targets/target_ref.hpp"
#include "common/result.hpp"

namespace ostrel::capture {

// "画面全体（device）", "title（exe）", or exe alone for an untitled window.
std::string target_label(const TargetRef& target);

// Monitors first (label with size and the primary mark), then windows, in enumeration order.
std::vector<TargetListItem> list_targets(DesktopQuery& desktop);

// Fails with the user-facing text ("モニタ … が見つかりません" and the two window texts).
Result<ResolvedTarget> resolve_target(DesktopQuery& desktop, const TargetRef& target);

bool target_is_alive(DesktopQuery& desktop, const ResolvedTarget& resolved, const TargetRef& target);

}  // namespace ostrel::capture
