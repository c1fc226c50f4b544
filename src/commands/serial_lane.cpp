/*
 * Queued tasks run in posting order, one pool drain at a time; post starts a drain only when none
 * is running.
 */
#include "commands/serial_lane.hpp"

#include <utility>

namespace ostrel::command {

void SerialLane::post(AppHandle& app, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (draining_) return;
    draining_ = true;
  }
  // shared_from_this keeps the lane alive until the drain ends, so the lane must be owned by a
  // shared_ptr before post is called.
  app.run_async([self = shared_from_this()] { self->drain(); });
}

void SerialLane::drain() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        // Cleared under the same lock as the empty check, so a post that comes after this starts a
        // fresh drain.
        draining_ = false;
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace ostrel::command
