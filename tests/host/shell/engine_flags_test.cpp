/*
 * Tests adding one engine flag to a whitespace-separated flag string, unless a token equal to it
 * is already there, while keeping the user's own flags and separators unchanged.
 */
#include "shell/engine_flags.hpp"

#include <gtest/gtest.h>

namespace ostrel::shell {
namespace {

TEST(EngineFlagsTest, AppendsTheFlagOnceAndKeepsTheUsersFlags) {
  struct Case {
    const char* name;
    const char* flags;
    const char* expected;
  };
  // A trailing blank is not doubled, and the flag is joined with one space. A tab counts as a
  // separator when searching, and only a whole token matches, so --ignore-gpu-blocklist-x is
  // another flag.
  const Case cases[] = {
      {"unset or empty", "", "--ignore-gpu-blocklist"},
      {"user flags kept", "--use-fake-device-for-media-stream",
       "--use-fake-device-for-media-stream --ignore-gpu-blocklist"},
      {"trailing blank", "--foo ", "--foo --ignore-gpu-blocklist"},
      {"already there", "--foo --ignore-gpu-blocklist --bar", "--foo --ignore-gpu-blocklist --bar"},
      {"already there alone", "--ignore-gpu-blocklist", "--ignore-gpu-blocklist"},
      {"tab separated", "--a\t--ignore-gpu-blocklist", "--a\t--ignore-gpu-blocklist"},
      {"a longer flag is another flag", "--ignore-gpu-blocklist-x", "--ignore-gpu-blocklist-x --ignore-gpu-blocklist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(with_engine_flag(c.flags, kIgnoreGpuBlocklist), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::shell
