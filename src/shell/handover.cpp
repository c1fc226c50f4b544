/*
 * Frames and unframes hand-over messages. encode_handover writes a 4-byte big-endian length before
 * compact JSON. take_handover reads one frame off the front of a buffer, removing it before
 * checking its fields.
 */
#include "shell/handover.hpp"

#include "common/strict_json.hpp"

namespace ostrel::shell {

std::string encode_handover(const Handover& handover) {
  Json body = Json::object();
  body["cwd"] = handover.cwd;
  body["args"] = handover.args;
  // Invalid UTF-8 in cwd or arguments is replaced rather than thrown on, so encoding does not fail
  // on bad text.
  const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string out;
  out += static_cast<char>((n >> 24) & 0xff);
  out += static_cast<char>((n >> 16) & 0xff);
  out += static_cast<char>((n >> 8) & 0xff);
  out += static_cast<char>(n & 0xff);
  return out + text;
}

Result<std::optional<Handover>> take_handover(std::string& buffer) {
  if (buffer.size() < 4) return std::optional<Handover>{};
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(buffer[i]);
  // The limit is checked from the prefix alone, so a length above 1 MiB fails at once instead of
  // waiting for its body.
  if (n > kMaxHandoverBytes) return make_error("hand-over message too large: " + std::to_string(n) + " bytes");
  if (buffer.size() < 4 + static_cast<std::size_t>(n)) return std::optional<Handover>{};
  auto body = parse_strict_json(std::string_view(buffer).substr(4, n));
  // The frame is removed even when it does not parse, so the buffer stays aligned on the next
  // length prefix.
  buffer.erase(0, 4 + static_cast<std::size_t>(n));
  if (!body) return make_error("hand-over message does not read: " + body.error());
  const Json& j = *body;
  if (!j.is_object() || !j.contains("cwd") || !j["cwd"].is_string() || !j.contains("args") || !j["args"].is_array()) {
    return make_error("hand-over message does not read: expected cwd and args");
  }
  Handover h;
  h.cwd = j["cwd"].get<std::string>();
  for (const auto& a : j["args"]) {
    if (!a.is_string()) return make_error("hand-over message does not read: an argument is not text");
    h.args.push_back(a.get<std::string>());
  }
  return std::optional<Handover>{std::move(h)};
}

}  // namespace ostrel::shell
