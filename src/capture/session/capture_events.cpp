#include "capture/session/capture_events.hpp"

namespace ostrel::capture {

Json to_json(const CaptureStateEvent& event) {
  Json out = Json::object();
  out["capturable"] = event.capturable;
  out["targetLabel"] = event.target_label;
  out["reason"] = event.capturable || !event.reason ? Json(nullptr) : Json(*event.reason);
  return out;
}

Json to_json(const FrameReadyEvent& event) {
  Json out = Json::object();
  out["seq"] = event.seq;
  out["capturedAt"] = event.captured_at;
  out["bytes"] = event.bytes;
  out["width"] = event.width;
  out["height"] = event.height;
  out["ageMs"] = event.age_ms;
  return out;
}

Json to_json(const FrameFailedEvent& event) {
  Json out = Json::object();
  out["reason"] = event.reason;
  return out;
}

std::string compact_text(const Json& value) {
  // Texts that reach us from the desktop are repaired when they are read; replace guards the rest.
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace ostrel::capture
