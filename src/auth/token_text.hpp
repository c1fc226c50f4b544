#pragma once
// Turns the bytes found in the credential store into text. Other tools may have written the
// entry as UTF-16 little-endian; we always write UTF-8.
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::auth {

struct DecodeError {
  std::string text;
};

// UTF-16LE when the bytes hold a zero byte and their count is even, else strict UTF-8. The
// result is UTF-8; an empty input gives the empty text.
std::variant<std::string, DecodeError> decode_token_bytes(std::string_view bytes);

}  // namespace ostrel::auth
