#pragma once
// The events a capture sends to the page, in their compact JSON forms: every key present, in a
// fixed order, absent values as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/strict_json.hpp"

namespace ostrel::capture {

inline constexpr std::string_view kCaptureStateEvent = "ostrel://capture-state";
inline constexpr std::string_view kFrameReadyEvent = "ostrel://frame-ready";
inline constexpr std::string_view kFrameFailedEvent = "ostrel://frame-failed";

struct CaptureStateEvent {
  bool capturable = false;
  std::string target_label;
  std::optional<std::string> reason;  // null exactly when capturable
};

struct FrameReadyEvent {
  std::uint64_t seq = 0;
  std::string captured_at;  // local time, RFC 3339 with milliseconds and offset
  std::uint64_t bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t age_ms = 0;
};

struct FrameFailedEvent {
  std::string reason;
};

Json to_json(const CaptureStateEvent& event);
Json to_json(const FrameReadyEvent& event);
Json to_json(const FrameFailedEvent& event);

// The compact text of a payload: no white space, non-ASCII unescaped.
std::string compact_text(const Json& value);

}  // namespace ostrel::capture
