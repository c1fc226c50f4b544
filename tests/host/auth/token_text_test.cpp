/*
 * Checks decode_token_bytes, which turns raw stored bytes into text or a DecodeError. The cases
 * show an odd byte count read as UTF-8 even with a zero inside, and an even count holding a zero
 * byte read as UTF-16LE. Each failure is compared word for word, with its index or length.
 */
#include "auth/token_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::auth {
namespace {

// Folds the variant result into one string, prefixing error text with "error: ", so each case
// compares one expected value whether decoding succeeds or fails.
std::string decode_or_error(std::string_view bytes) {
  auto r = decode_token_bytes(bytes);
  if (auto* e = std::get_if<DecodeError>(&r)) return "error: " + e->text;
  return std::get<std::string>(r);
}

using namespace std::string_literals;

TEST(TokenText, ChoosesEncodingByZeroByteAndParity) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // The "s" suffix keeps embedded zero bytes. A plain literal would stop at the first zero and
  // change the byte count that picks the encoding.
  const Case cases[] = {
      {"", ""},
      {"abc.def", "abc.def"},
      {"a\0b"s, "a\0b"s},                         // odd count: UTF-8 with the zero inside
      {"a\0b\0"s, "ab"},                          // UTF-16LE
      {"\x3d\xd8\x00\xde"s, "\xf0\x9f\x98\x80"},  // surrogate pair U+1F600
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_or_error(c.bytes), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(TokenText, Utf16NonAsciiAndLoneSurrogates) {
  // Four bytes form two UTF-16LE units. The second unit is zero, so the decoded text keeps a
  // trailing zero byte rather than ending before it.
  EXPECT_EQ(decode_or_error("\x42\x30\x00\x00"s), "\xe3\x81\x82\0"s);  // U+3042 then U+0000
  // Three placements fail the same way: a high surrogate followed by an ordinary unit, a low
  // surrogate with no high one before it, and a high surrogate at the very end.
  EXPECT_EQ(decode_or_error("\x3d\xd8\x41\x00"s), "error: invalid utf-16: lone surrogate found");
  EXPECT_EQ(decode_or_error("\x41\x00\x00\xde"s), "error: invalid utf-16: lone surrogate found");
  EXPECT_EQ(decode_or_error("\x41\x00\x3d\xd8"s), "error: invalid utf-16: lone surrogate found");
}

TEST(TokenText, Utf8ErrorsNameIndexAndLength) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // The length counts the bytes taken as one bad sequence from its lead byte. A lead followed by a
  // byte that cannot continue it gives 2 or 3. Overlong, surrogate and too-high forms are refused
  // at the lead and count 1. A sequence cut off by the end of input is reported as incomplete from
  // its lead's index instead.
  const Case cases[] = {
      {"ab\xff", "error: invalid utf-8 sequence of 1 bytes from index 2"},
      {"a\x80z", "error: invalid utf-8 sequence of 1 bytes from index 1"},
      {"\xc0\xaf", "error: invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"\xe0\x80\x80", "error: invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xed\xa0\x80", "error: invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"x\xe3\x81z", "error: invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xf0\x9f\x98z", "error: invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xf4\x90\x80\x80", "error: invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"ok\xe3\x81", "error: incomplete utf-8 byte sequence from index 2"},
      {"\xf0", "error: incomplete utf-8 byte sequence from index 0"},
      {"\xe3\x81\x82\xf0\x9f\x98\x80", "\xe3\x81\x82\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_or_error(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace ostrel::auth
