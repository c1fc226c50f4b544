/*
 * Turns the view into the reply object, one key per field, writing targetLabel as null when there
 * is no label.
 */
#include "screen_share/settings_view.hpp"

namespace ostrel::screen_share {

Json to_json(const ScreenShareSettingsView& view) {
  Json out = Json::object();
  out["enabled"] = view.enabled;
  out["targetLabel"] = view.target_label ? Json(*view.target_label) : Json(nullptr);
  out["hasTarget"] = view.has_target;
  out["declined"] = view.declined;
  out["hasPermission"] = view.has_permission;
  return out;
}

}  // namespace ostrel::screen_share
