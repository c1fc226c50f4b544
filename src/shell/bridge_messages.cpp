/*
 * Builds the host-to-page wire texts. Replies share the kind/id/ok head from reply_head and add a
 * value, base64 bytes or an error. Events carry a name and a payload. wire serializes every text
 * compactly, without escaping non-ASCII.
 */
#include "shell/bridge_messages.hpp"

#include <QByteArray>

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

// fromRawData wraps the vector's storage without copying, which works because raw is used only
// before this function returns. An empty vector encodes to an empty text.
std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  const auto raw =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  return raw.toBase64().toStdString();
}

}  // namespace ostrel::shell
