#pragma once
// Tasks that must not overtake each other (the calls on one credential entry) run one after the
// other, in the order they were posted, on the application's pool: never on the main thread, and
// never two at once.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "common/app_handle.hpp"

namespace ostrel::command {

class SerialLane : public std::enable_shared_from_this<SerialLane> {
 public:
  // The task must not throw. At most one pool task drains the lane at a time; a task posted while
  // it runs is taken by the same drain.
  void post(AppHandle& app, std::function<void()> task);

 private:
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool draining_ = false;
};

}  // namespace ostrel::command
