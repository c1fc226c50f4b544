#pragma once
// The worker's view of time, so that its timing can be driven by tests.
#include <chrono>
#include <memory>
#include <string>

namespace ostrel::capture {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

std::shared_ptr<Clock> make_system_clock();

// Local time with the UTC offset in force then: "2026-12-13T09:05:03.042+09:00" (never "Z").
std::string rfc3339_local_millis(std::chrono::system_clock::time_point when);

}  // namespace ostrel::capture
