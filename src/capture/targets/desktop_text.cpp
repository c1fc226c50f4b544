/*
 * Makes desktop strings valid UTF-8 and cuts them by UTF-16 length. sequence_length is the one
 * validator used by both repair_utf8 and cut_to_utf16_units; it accepts only the shortest
 * encodings of scalar values.
 */
#include "capture/targets/desktop_text.hpp"

#include <cstdint>

namespace ostrel::capture {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is ill-formed.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  std::size_t len;
  // lo and hi bound only the second byte: E0 with 80–9F would be an overlong form, F0 with 80–8F
  // likewise, and F4 with 90 or above exceeds U+10FFFF.
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (b0 < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and F5 or above exceeds U+10FFFF, so both fall
  // through to the ill-formed branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the input is ill-formed.
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

}  // namespace

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = sequence_length(bytes, i);
    // Only the lead byte is replaced and scanning resumes at the next byte, so E2 82 followed by
    // 'A' yields U+FFFD U+FFFD 'A'.
    if (len == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Every byte from 0x80 up becomes two bytes: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string cut_to_utf16_units(std::string_view utf8, std::size_t max_units) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len = sequence_length(utf8, i);
    if (len == 0) len = 1;  // callers pass repaired text; step over anything else
    // Only four-byte sequences lie outside the BMP and need two units. With max_units 3 over "ab"
    // and an emoji, the emoji needs 2 units after 2 are used, so the result is "ab" followed by
    // U+FFFD.
    const std::size_t needed = len == 4 ? 2 : 1;
    if (units + needed > max_units) {
      std::string out(utf8.substr(0, i));
      // Only the high surrogate of this character would fit.
      if (units < max_units) out += kReplacement;
      return out;
    }
    units += needed;
    i += len;
  }
  return std::string(utf8);
}

}  // namespace ostrel::capture
