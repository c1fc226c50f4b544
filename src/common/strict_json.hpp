#pragma once
// Strict JSON reading for the host's own files: exactly one value, surrounded by JSON whitespace
// only (a byte-order mark makes the text unreadable), and no object with a repeated key.
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/result.hpp"

namespace ostrel {

using Json = nlohmann::ordered_json;

Result<Json> parse_strict_json(std::string_view text);

// Two-space indented text; non-ASCII written unescaped.
std::string dump_json(const Json& value);

}  // namespace ostrel
