#pragma once
// The JSON texts that travel from the host to the page over the bridge's one signal. The page-side
// bridge (web/shell/bridge.ts) reads exactly these shapes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/strict_json.hpp"

namespace ostrel::shell {

// {"kind":"reply","id":N,"ok":true,"value":<value>}
std::string reply_value_message(std::int64_t id, const Json& value);
// {"kind":"reply","id":N,"ok":true,"bytes":"<base64>"}: QWebChannel carries JSON only.
std::string reply_bytes_message(std::int64_t id, const std::vector<std::uint8_t>& bytes);
// {"kind":"reply","id":N,"ok":false,"error":<error>}
std::string reply_error_message(std::int64_t id, const Json& error);
// {"kind":"event","event":"<name>","payload":<payload>}
std::string event_message(std::string_view name, const Json& payload);

std::string base64_encode(const std::vector<std::uint8_t>& bytes);

}  // namespace ostrel::shell
