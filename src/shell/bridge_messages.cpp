#include "shell/bridge_messages.hpp"

#include <fmt/format.h>

namespace ostrel::shell {
namespace {

// Compact on the wire; invalid UTF-8 from a body is replaced rather than failing the reply.
std::string wire(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json reply_head(std::int64_t id, bool ok) {
  Json m = Json::object();
  m["kind"] = "reply";
  m["id"] = id;
  m["ok"] = ok;
  return m;
}

}  // namespace

std::string reply_value_message(std::int64_t id, const Json& value) {
  Json m = reply_head(id, true);
  m["value"] = value;
  return wire(m);
}

std::string reply_bytes_message(std::int64_t id, const std::vector<std::uint8_t>& bytes) {
  Json m = reply_head(id, true);
  m["bytes"] = base64_encode(bytes);
  return wire(m);
}

std::string reply_error_message(std::int64_t id, const Json& error) {
  Json m = reply_head(id, false);
  m["error"] = error;
  return wire(m);
}

std::string event_message(std::string_view name, const Json& payload) {
  Json m = Json::object();
  m["kind"] = "event";
  m["event"] = std::string(name);
  m["payload"] = payload;
  return wire(m);
}

Result<Json> read_command_args(std::string_view command, std::string_view text) {
  if (text.empty()) return Json::object();
  auto parsed = parse_strict_json(text);
  if (!parsed) return make_error(fmt::format("invalid args for command {}: {}", command, parsed.error()));
  if (!parsed->is_object()) return make_error(fmt::format("invalid args for command {}: expected a JSON object", command));
  return std::move(*parsed);
}

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t n = bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= bytes[i + 1] << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace ostrel::shell
