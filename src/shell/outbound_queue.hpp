#pragma once
// The one ordered queue of everything the host sends to the page. Any thread may push; the
// main thread drains. Replies and events therefore reach the page in the order they were
// produced, and a producer never waits for the main thread.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::shell {

class OutboundQueue {
 public:
  // wake is called (from the pushing thread) when the queue turns non-empty; it must arrange for
  // drain() to run on the main thread soon, without blocking.
  explicit OutboundQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  void push(std::string message);

  // Everything queued so far, oldest first.
  std::vector<std::string> drain();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<std::string> items_;
  bool wake_pending_ = false;
};

}  // namespace ostrel::shell
