/*
 * Turns stored token bytes into UTF-8 text. decode_token_bytes chooses UTF-16LE when the bytes
 * contain a zero and have an even length; otherwise it checks them strictly as UTF-8. Both paths
 * return a DecodeError with a readable message on bad input. append_utf8 does the encoding for the
 * UTF-16 path.
 */
#include "auth/token_text.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace ostrel::auth {
namespace {

// Encodes one code point in 1 to 4 bytes. For example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29
// = 0xA9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::variant<std::string, DecodeError> decode_utf16le(std::string_view bytes) {
  const auto unit = [&](std::size_t i) -> char16_t {
    // Little-endian: the first byte is the low half, so the bytes "A\0" give 0x0041.
    return static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                 (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  };
  // An odd trailing byte is dropped by the integer division.
  const std::size_t units = bytes.size() / 2;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate followed by a low one combines into one code point. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate, including a high surrogate in the last unit, fails the whole decode.
    if (u >= 0xD800 && u <= 0xDFFF) return DecodeError{"invalid utf-16: lone surrogate found"};
    append_utf8(out, u);
  }
  return out;
}

// Strict UTF-8 check whose error names the index of the last valid prefix and the length of the
// offending sequence, or reports a sequence cut short by the end of the input.
std::variant<std::string, DecodeError> check_utf8(std::string_view bytes) {
  const std::size_t n = bytes.size();
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const auto is_cont = [](std::uint8_t b) { return (b & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    const auto invalid = [&](int len) {
      return DecodeError{fmt::format("invalid utf-8 sequence of {} bytes from index {}", len, i)};
    };
    const auto incomplete = [&] { return DecodeError{fmt::format("incomplete utf-8 byte sequence from index {}", i)}; };
    int width = 0;
    // Stray continuation bytes (0x80 to 0xBF), the overlong leads 0xC0 and 0xC1, and 0xF5 and
    // above are reported as invalid 1-byte sequences.
    if (first >= 0xC2 && first <= 0xDF) width = 2;
    else if (first >= 0xE0 && first <= 0xEF) width = 3;
    else if (first >= 0xF0 && first <= 0xF4) width = 4;
    else return invalid(1);

    // A lead byte as the very last byte is reported as incomplete, not as invalid.
    if (i + 1 >= n) return incomplete();
    const std::uint8_t second = at(i + 1);
    bool second_ok = is_cont(second);
    if (width == 3) {
      // Narrows the second byte. After E0 it must be A0 to BF, which rejects overlong forms; after
      // ED it must be 80 to 9F, which rejects encoded surrogates. For 4-byte sequences, F0 rejects
      // overlong forms and F4 rejects anything above U+10FFFF.
      second_ok = (first == 0xE0 && second >= 0xA0 && second <= 0xBF) ||
                  (first >= 0xE1 && first <= 0xEC && is_cont(second)) ||
                  (first == 0xED && second >= 0x80 && second <= 0x9F) || (first >= 0xEE && is_cont(second));
    } else if (width == 4) {
      second_ok = (first == 0xF0 && second >= 0x90 && second <= 0xBF) ||
                  (first >= 0xF1 && first <= 0xF3 && is_cont(second)) ||
                  (first == 0xF4 && second >= 0x80 && second <= 0x8F);
    }
    // A bad second byte is reported as an invalid 1-byte sequence at the lead's index.
    if (!second_ok) return invalid(1);
    for (int k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete();
      // The reported length is the number of good bytes before the bad one. For example, E2 82 41
      // fails at k=2, giving "invalid utf-8 sequence of 2 bytes".
      if (!is_cont(at(i + k))) return invalid(k);
    }
    i += static_cast<std::size_t>(width);
  }
  // Valid input is returned unchanged.
  return std::string(bytes);
}

}  // namespace

std::variant<std::string, DecodeError> decode_token_bytes(std::string_view bytes) {
  // Odd-length input containing zeros goes to the UTF-8 check, which accepts 0x00 as ASCII.
  // Even-length input with a zero is read as UTF-16LE, so "h\0i\0" gives "hi".
  const bool has_zero = bytes.find('\0') != std::string_view::npos;
  if (has_zero && bytes.size() % 2 == 0) return decode_utf16le(bytes);
  return check_utf8(bytes);
}

}  // namespace ostrel::auth
