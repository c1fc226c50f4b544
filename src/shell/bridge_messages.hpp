#pragma once
// The JSON texts that travel between the host and the page over the bridge: arguments in, and
// out over the one signal. The page-side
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

// The argument object of a call from the page (empty text: no arguments). The error is the
// call's rejection text.
Result<Json> read_command_args(std::string_view command, std::string_view text);

std::string base64_encode(const std::vector<std::uint8_t>& bytes);

}  // namespace ostrel::shell
