#pragma once
// Bounded, strict JSON reading for everything the host reads from outside (its own files, the
// page's command arguments, the hand-over socket, update manifests): exactly one value,
// surrounded by JSON whitespace only (a byte-order mark or a NUL byte makes the text unreadable),
// at most kMaxJsonBytes long (unless the caller allows more) and kMaxJsonDepth levels deep.
// Reading takes time linear in the text's length, and n log n in an object's key count, whatever
// the keys.
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/result.hpp"

namespace ostrel {

using Json = nlohmann::ordered_json;

inline constexpr std::size_t kMaxJsonBytes = 1u << 20;
inline constexpr std::size_t kMaxJsonDepth = 64;

// A repeated key anywhere makes the text unreadable.
Result<Json> parse_strict_json(std::string_view text, std::size_t max_bytes = kMaxJsonBytes);

// Every member is kept, a repeated key included, so that a file reader can refuse repeats of the
// keys it reads (json_reading::unique_member) and ignore the rest.
Result<Json> parse_json_keeping_repeats(std::string_view text);

// Two-space indented text; non-ASCII written unescaped.
std::string dump_json(const Json& value);

}  // namespace ostrel
