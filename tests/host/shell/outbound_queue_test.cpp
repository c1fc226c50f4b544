/*
 * Tests the queue that threads push outgoing messages into, and the reply handle that writes
 * exactly one reply for a command into it.
 */
#include "shell/outbound_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/command_reply.hpp"

namespace ostrel::shell {
namespace {

TEST(OutboundQueueTest, KeepsEachProducersOrderAndWakesOncePerDrain) {
  std::atomic<int> wakes{0};
  // The callback counts wakes. Here 2000 pushes before the drain wake it once, and one push after
  // the drain wakes it again.
  OutboundQueue queue([&] { ++wakes; });
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) queue.push(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  for (auto& p : producers) p.join();
  const auto items = queue.drain();
  ASSERT_EQ(items.size(), static_cast<std::size_t>(kThreads * kEach));
  // Messages from different producers may interleave freely; each producer's own sequence must
  // stay in order.
  std::vector<int> next(kThreads, 0);
  for (const auto& item : items) {
    const int t = std::stoi(item.substr(0, item.find(':')));
    const int i = std::stoi(item.substr(item.find(':') + 1));
    EXPECT_EQ(i, next[t]++) << "producer " << t;
  }
  EXPECT_EQ(wakes.load(), 1);
  queue.push("again");
  EXPECT_EQ(wakes.load(), 2);
}

TEST(CommandReplyTest, AnswersExactlyOnceAndRejectsACallDroppedUnanswered) {
  // The queue is built with a null wake callback.
  auto queue = std::make_shared<OutboundQueue>(nullptr);
  {
    CommandReply reply(queue, 1, "preferences_get_language");
    // Copies share one answer: the copy's resolve is sent, and the later reject and resolve_bytes
    // through the original are dropped.
    CommandReply copy = reply;
    copy.resolve("ja");
    reply.reject("late");
    reply.resolve_bytes({1});
  }
  { CommandReply dropped(queue, 2, "logs_read_snapshot"); }
  const auto items = queue->drain();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], R"({"kind":"reply","id":1,"ok":true,"value":"ja"})");
  EXPECT_EQ(items[1],
            R"({"kind":"reply","id":2,"ok":false,"error":"command logs_read_snapshot ended without a reply"})");
}

}  // namespace
}  // namespace ostrel::shell
