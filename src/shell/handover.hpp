#pragma once
// The message a second start hands to the running instance over the local socket: a 4-byte
// big-endian length, then UTF-8 JSON {"cwd": "...", "args": ["program", ...]}. The running
// instance answers with one acknowledgement byte once it has handled the message.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace ostrel::shell {

inline constexpr char kHandoverAck = '\x06';
inline constexpr std::uint32_t kMaxHandoverBytes = 1u << 20;

struct Handover {
  std::string cwd;
  std::vector<std::string> args;  // the program's path first
  bool operator==(const Handover&) const = default;
};

std::string encode_handover(const Handover& handover);

// Takes one complete message off the front of buffer. Empty while more bytes are needed; an
// error for a message that is too large or does not read.
Result<std::optional<Handover>> take_handover(std::string& buffer);

}  // namespace ostrel::shell
