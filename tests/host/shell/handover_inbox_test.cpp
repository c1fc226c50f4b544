#include "shell/handover_inbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::shell {
namespace {

using Ids = std::vector<HandoverInbox::Id>;

// The length prefix of a message that says it holds n bytes, then `have` of them.
std::string partial_frame(std::uint32_t n, std::size_t have) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
  return out + std::string(have, 'x');
}

// Feeds bytes as the plug-in reads them: never more than the inbox asks for.
struct Fed {
  Result<std::optional<Handover>> message = std::optional<Handover>{};
  Ids dropped;
};
Fed feed(HandoverInbox& inbox, HandoverInbox::Id id, std::string_view bytes) {
  Fed out;
  while (std::size_t take = std::min(bytes.size(), inbox.wanted(id))) {
    auto received = inbox.receive(id, bytes.substr(0, take));
    bytes.remove_prefix(take);
    out.dropped.insert(out.dropped.end(), received.dropped.begin(), received.dropped.end());
    out.message = std::move(received.message);
    if (!out.message || out.message->has_value()) break;
  }
  return out;
}

TEST(HandoverInboxTest, ReadsAMessageInThePiecesItAsksForAndLetsTheConnectionGo) {
  HandoverInbox inbox;
  const Handover sent{"/home/u", {"/usr/bin/ostrel", "us.tamsor.desktop:/auth/callback?code=1"}};
  const std::string frame = encode_handover(sent);
  EXPECT_TRUE(inbox.open(1).empty());
  std::size_t offset = 0;
  EXPECT_EQ(inbox.wanted(1), 4u);
  while (std::size_t wanted = inbox.wanted(1)) {
    // Two bytes at a time, and never more than asked for.
    const std::size_t take = std::min<std::size_t>(2, wanted);
    auto received = inbox.receive(1, std::string_view(frame).substr(offset, take));
    offset += take;
    ASSERT_TRUE(received.message.ok()) << received.message.error();
    if (received.message->has_value()) {
      EXPECT_EQ(**received.message, sent);
      break;
    }
    if (offset == 4) {
      EXPECT_EQ(inbox.wanted(1), frame.size() - 4);
    }
  }
  EXPECT_EQ(offset, frame.size());
  EXPECT_EQ(inbox.pending(), 0u);
  EXPECT_EQ(inbox.buffered_bytes(), 0u);
  EXPECT_EQ(inbox.wanted(1), 0u);
}

TEST(HandoverInboxTest, RefusedMessagesLeaveNothingBehind) {
  HandoverInbox inbox;
  inbox.open(1);
  inbox.open(2);
  // Too large by its prefix: refused before its body is read.
  auto large = inbox.receive(1, partial_frame(kMaxHandoverBytes + 1, 0));
  EXPECT_FALSE(large.message.ok());
  // Whole, but not a hand-over.
  const std::string body = "[1]";
  auto bad = feed(inbox, 2, partial_frame(static_cast<std::uint32_t>(body.size()), 0) + body);
  EXPECT_FALSE(bad.message.ok());
  EXPECT_EQ(inbox.pending(), 0u);
  EXPECT_EQ(inbox.buffered_bytes(), 0u);
}

TEST(HandoverInboxTest, ABurstKeepsTheNewestConnectionsAndAFewMegabytesAndARealStartGetsThrough) {
  HandoverInbox inbox;
  Ids dropped;
  // Many connections, each with most of a 1 MiB message that never ends.
  constexpr HandoverInbox::Id kBurst = 100;
  const std::string unfinished = partial_frame(kMaxHandoverBytes, kMaxHandoverBytes - 1);
  for (HandoverInbox::Id id = 1; id <= kBurst; ++id) {
    for (auto d : inbox.open(id)) dropped.push_back(d);
    auto received = feed(inbox, id, unfinished);
    ASSERT_TRUE(received.message.ok());
    EXPECT_FALSE(received.message->has_value());
    for (auto d : received.dropped) dropped.push_back(d);
    ASSERT_LE(inbox.pending(), kMaxPendingHandovers);
    ASSERT_LE(inbox.buffered_bytes(), kMaxPendingHandoverBytes);
  }
  // Every dropped connection is one of the oldest, dropped once.
  std::sort(dropped.begin(), dropped.end());
  EXPECT_TRUE(std::adjacent_find(dropped.begin(), dropped.end()) == dropped.end());
  EXPECT_EQ(dropped.size() + inbox.pending(), kBurst);
  EXPECT_EQ(dropped.back(), kBurst - inbox.pending());

  // A real start in the middle of it: its whole message arrives with its connection.
  for (auto d : inbox.open(1000)) EXPECT_LE(d, kBurst);
  const Handover sent{"/", {"ostrel", "us.tamsor.desktop:/auth/callback?code=2"}};
  auto received = feed(inbox, 1000, encode_handover(sent));
  ASSERT_TRUE(received.message.ok());
  ASSERT_TRUE(received.message->has_value());
  EXPECT_EQ(**received.message, sent);
  EXPECT_LE(inbox.buffered_bytes(), kMaxPendingHandoverBytes);
}

TEST(HandoverInboxTest, ClosedAndDroppedConnectionsAreForgotten) {
  HandoverInbox inbox({2, 64});
  inbox.open(1);
  feed(inbox, 1, partial_frame(100, 30));
  inbox.open(2);
  feed(inbox, 2, partial_frame(100, 20));
  EXPECT_EQ(inbox.buffered_bytes(), 58u);
  // Over the byte limit: the oldest other connection makes room.
  auto received = inbox.receive(2, std::string(10, 'y'));
  EXPECT_EQ(received.dropped, Ids{1});
  EXPECT_EQ(inbox.wanted(1), 0u);
  EXPECT_EQ(inbox.buffered_bytes(), 34u);
  // Over the connection limit: the oldest goes.
  EXPECT_EQ(inbox.open(3), Ids{});
  EXPECT_EQ(inbox.open(4), Ids{2});
  inbox.close(3);
  inbox.close(3);
  EXPECT_EQ(inbox.pending(), 1u);
  EXPECT_EQ(inbox.buffered_bytes(), 0u);
  // Bytes beyond what was asked for, or for a connection that is not pending, are ignored.
  EXPECT_EQ(inbox.wanted(4), 4u);
  inbox.receive(4, partial_frame(100, 50));
  EXPECT_EQ(inbox.buffered_bytes(), 4u);
  inbox.close(4);
  EXPECT_FALSE(inbox.receive(2, "abcd").message->has_value());
  EXPECT_EQ(inbox.buffered_bytes(), 0u);
}

}  // namespace
}  // namespace ostrel::shell
