/*
 * Tests to_valid_utf8, which replaces each maximal ill-formed subpart with one U+FFFD, and
 * first_code_points, which takes a count of code points without splitting one.
 */
#include "logs/utf8_text.hpp"

#include <gtest/gtest.h>

namespace ostrel::logs {
namespace {

// The three-byte UTF-8 encoding of U+FFFD.
constexpr const char* kFffd = "\xEF\xBF\xBD";

// A truncated but well-begun sequence is one subpart, so "E3 81" gives one replacement. Bytes that
// can never start a valid sequence, or whose next byte is out of range, are replaced one by one.
// That is why overlong, surrogate and past-U+10FFFF inputs give one replacement per byte.
TEST(Utf8TextTest, ReplacesEachMaximalIllFormedSequenceOnce) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain \xE3\x81\x82 \xF0\x9F\x98\x80", "plain \xE3\x81\x82 \xF0\x9F\x98\x80"},
      {"\xE3\x81", kFffd},                                               // cut at the end
      {"\xE3\x81x", std::string(kFffd) + "x"},                           // cut in the middle
      {"\xFF\xFE", std::string(kFffd) + kFffd},                          // never valid
      {"\xC0\xAF", std::string(kFffd) + kFffd},                          // overlong
      {"\xED\xA0\x80", std::string(kFffd) + kFffd + kFffd},              // surrogate
      {"\xF4\x90\x80\x80", std::string(kFffd) + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"\x80x", std::string(kFffd) + "x"},                               // stray continuation
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
}

// The count is in code points, not bytes: 2 returns "a" plus a three-byte character. A count equal
// to the length returns everything, and 0 returns empty.
TEST(Utf8TextTest, CutsOnCodePointBoundaries) {
  EXPECT_EQ(first_code_points("a\xE3\x81\x82"
                              "b",
                              2),
            "a\xE3\x81\x82");
  EXPECT_EQ(first_code_points("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(first_code_points("abc", 3), "abc");
  EXPECT_EQ(first_code_points("abc", 0), "");
}

}  // namespace
}  // namespace ostrel::logs
