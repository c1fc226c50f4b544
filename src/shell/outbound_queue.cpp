/*
 * Each push appends under the mutex and asks for at most one wake per drain cycle. drain takes
 * everything out and re-arms the wake.
 */
#include "shell/outbound_queue.hpp"

namespace ostrel::shell {

void OutboundQueue::push(std::string message) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(message));
    // Only the first push after a drain wakes, so a burst costs one wake.
    wake = !wake_pending_;
    wake_pending_ = true;
  }
  if (wake && wake_) wake_();
}

std::vector<std::string> OutboundQueue::drain() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
  items_.clear();
  wake_pending_ = false;
  return out;
}

}  // namespace ostrel::shell
