/*
 * Tests the framing of a hand-over, which holds a working directory and an argument list: a
 * four-byte big-endian length, then a JSON body. take_handover removes one complete frame from the
 * front of a buffer. It leaves partial frames and any following bytes in place. It returns an
 * error for frames that claim too much or whose body does not parse strictly into that shape.
 */
#include "shell/handover.hpp"

#include <gtest/gtest.h>

#include "support/hostile_json.hpp"

namespace ostrel::shell {
namespace {

TEST(HandoverTest, RoundTripsArgumentsThatHoldSeparatorsAndNonAscii) {
  // Pipe characters, an empty argument and non-ASCII text must all come back unchanged.
  const Handover sent{"/home/ユーザー/dir", {"/usr/bin/ostrel", "a|b", "", "us.tamsor.desktop:/auth/callback?x=1|2"}};
  std::string buffer = encode_handover(sent);
  auto taken = take_handover(buffer);
  ASSERT_TRUE(taken.ok()) << taken.error();
  ASSERT_TRUE(taken->has_value());
  EXPECT_EQ(**taken, sent);
  // A taken frame is removed from the buffer.
  EXPECT_TRUE(buffer.empty());
}

TEST(HandoverTest, WaitsForTheWholeFrameAndLeavesWhatFollows) {
  const std::string frame = encode_handover({"/", {"ostrel"}});
  std::string buffer;
  // Every prefix short of the whole frame, including fewer than four bytes with no length yet,
  // gives ok with no value.
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    buffer += frame[i];
    auto partial = take_handover(buffer);
    ASSERT_TRUE(partial.ok());
    EXPECT_FALSE(partial->has_value()) << "after " << i + 1 << " bytes";
  }
  buffer += frame.back();
  buffer += "next";
  auto taken = take_handover(buffer);
  ASSERT_TRUE(taken.ok());
  ASSERT_TRUE(taken->has_value());
  // Bytes after the frame stay in the buffer for the next call.
  EXPECT_EQ(buffer, "next");
}

TEST(HandoverTest, RefusesOversizedAndUnreadableFrames) {
  auto frame_of = [](const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
    return out + body;
  };
  struct Case {
    const char* name;
    std::string buffer;
  };
  const Case cases[] = {
      {"too large", std::string("\x7f\xff\xff\xff", 4)},
      {"not json", frame_of("cwd=/")},
      {"no args", frame_of(R"({"cwd":"/"})")},
      {"argument not text", frame_of(R"({"cwd":"/","args":["ostrel",1]})")},
      {"duplicate key", frame_of(R"({"cwd":"/","cwd":"/tmp","args":[]})")},
  };
  // Taken by copy because take_handover changes the buffer it is given.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(take_handover(c.buffer).ok());
  }
}

// Each hostile body ends with the real members. The bool says whether the body must still be read;
// when it is, the args must come out unchanged.
TEST(HandoverTest, HostileFramesAreRefusedOrReadWithoutHarm) {
  const std::string members = R"("cwd":"/","args":["ostrel"])";
  const std::pair<std::string, bool> cases[] = {
      {test::deep_member_then(members), false},          {test::many_keys_then(members), true},
      {test::colliding_keys_then(members), true},        {test::nul_then_garbage(members), false},
      {test::repeated_ignored_key_then(members), false},
  };
  for (const auto& [body, readable] : cases) {
    SCOPED_TRACE(body.substr(0, 40));
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string buffer{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    buffer += body;
    auto taken = take_handover(buffer);
    EXPECT_EQ(taken.ok(), readable);
    if (taken.ok()) {
      EXPECT_EQ(taken->value().args, std::vector<std::string>{"ostrel"});
    }
  }
}

}  // namespace
}  // namespace ostrel::shell
