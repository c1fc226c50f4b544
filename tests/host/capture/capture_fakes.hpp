/*
 * Test doubles for the capture worker. RecordingApp collects emitted events under a lock and lets
 * a test wait for a count. FakeClock advances fake time only when the worker sleeps or a stream
 * waits. FakePlatform serves scripted monitors, windows and frame reads through Desktop and Stream
 * objects that refer back to it. The platform and clock are shared through shared_ptr by the test
 * and worker threads, each guarding its fields with its own mutex. fake_services bundles them with
 * a sequence counter into the WorkerServices a worker is spawned with.
 */
#pragma once
// Stand-ins for the desktop, the capture stream, the clock and the application handle, so that
// the worker and the screen commands run without an X server and without real time passing.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "capture/backend/capture_platform.hpp"
#include "capture/session/capture_worker.hpp"
#include "common/app_handle.hpp"

namespace ostrel::test {

using namespace std::chrono_literals;

struct Event {
  std::string name;
  Json payload;
};

// Records events from any thread.
class RecordingApp : public AppHandle {
 public:
  StateRegistry& states() override { return states_; }
  std::string version() const override { return "0.1.1"; }
  void emit_event(const std::string& name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({name, payload});
    // Wakes any test blocked in wait_for_events so it can recount.
    changed_.notify_all();
  }
  Status open_url(const std::string&) override { return ok_status(); }
  Status open_path(const std::filesystem::path&) override { return ok_status(); }
  Status reveal_path(const std::filesystem::path&) override { return ok_status(); }
  // Runs the task at once on the caller's thread, so deferred work finishes before run_async
  // returns.
  void run_async(std::function<void()> task) override { task(); }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it while the worker keeps
    // appending.
    return events_;
  }
  // Waits (in real time) until at least n events have arrived.
  std::vector<Event> wait_for_events(size_t n) {
    std::unique_lock lock(mutex_);
    // Gives up after 10 s of real time, so a worker that never emits lets the test fail on its
    // checks instead of hanging. The returned list may then hold fewer than n events.
    changed_.wait_for(lock, 10s, [&] { return events_.size() >= n; });
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  StateRegistry states_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Time that moves only when the worker sleeps or waits. Past `park_at` it stands still and
// sleeps last a real millisecond, so the worker idles until the test stops it.
class FakeClock : public capture::Clock {
 public:
  // park_at caps how far sleeps may move fake time. Past it, the worker's sleeps become real 1 ms
  // pauses.
  explicit FakeClock(std::chrono::nanoseconds park_at = 1h) : park_at_(park_at) {}

  // Steady time is the real start instant plus fake elapsed time, so it moves only through
  // sleep_for and advance.
  std::chrono::steady_clock::time_point now() override { return start_ + elapsed(); }
  std::chrono::system_clock::time_point wall_now() override {
    // Wall time starts from a fixed instant rather than the real clock, so event timestamps repeat
    // from run to run. It moves with the same fake elapsed time.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'765'000'000)) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
  }
  // Every requested sleep is recorded. A sleep that keeps elapsed within park_at adds to fake time
  // and returns at once. With park_at 45 s and 44.5 s elapsed, a 0.5 s sleep lands on 45 s and is
  // taken. A further 50 ms sleep then parks: fake time stays at 45 s, waiters are woken, and the
  // thread pauses 1 ms of real time so it does not spin.
  void sleep_for(std::chrono::nanoseconds d) override {
    std::unique_lock lock(mutex_);
    sleeps_.push_back(d);
    if (elapsed_ + d <= park_at_) {
      elapsed_ += d;
      return;
    }
    parked_ = true;
    changed_.notify_all();
    // Released before the real pause so the test thread can read the clock meanwhile.
    lock.unlock();
    std::this_thread::sleep_for(1ms);
  }
  // For streams that wait for a frame.
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mutex_);
    elapsed_ += d;
  }
  std::chrono::nanoseconds elapsed() {
    std::lock_guard lock(mutex_);
    return elapsed_;
  }
  // Returns false if the clock has not parked within 10 s of real time.
  bool wait_until_parked() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return parked_; });
  }
  std::vector<std::chrono::nanoseconds> sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::nanoseconds park_at_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::nanoseconds elapsed_{0};
  bool parked_ = false;
  std::vector<std::chrono::nanoseconds> sleeps_;
};

// One scripted answer of read_next_frame.
struct ReadOutcome {
  enum Kind { frame, none, error };
  // The defaults make a fresh frame of age 0, the same as a read gives once the script is used up.
  ReadOutcome(Kind k = frame, std::chrono::nanoseconds a = {}, std::string text = {})
      : kind(k), age(a), error_text(std::move(text)) {}
  Kind kind;
  std::chrono::nanoseconds age;
  std::string error_text;
};

// Builds a tightly packed BGRA frame: row_pitch is exactly 4 bytes per pixel, and every pixel
// holds the given blue, green and red with alpha 255. An 8 × 6 frame is 192 bytes.
inline capture::CapturedFrame solid_frame(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g,
                                          std::uint8_t r, std::chrono::nanoseconds age = {}) {
  capture::CapturedFrame f;
  f.width = w;
  f.height = h;
  f.row_pitch = w * 4;
  f.age = age;
  for (std::uint32_t i = 0; i < w * h; ++i) f.pixels.insert(f.pixels.end(), {b, g, r, 255});
  return f;
}

// A desktop and capture whose answers the test sets; shared by the test and the worker thread.
class FakePlatform : public capture::CapturePlatform {
 public:
  explicit FakePlatform(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

  bool capture_supported() override { return supported; }
  bool access_allowed() override { return allowed; }
  bool request_access() override {
    // Counts every request, granted or not.
    ++access_requests;
    return grant_on_request;
  }

  // Each call gives a new Desktop, which decides once at construction whether its windows are
  // hidden.
  std::unique_ptr<capture::DesktopQuery> open_desktop() override { return std::make_unique<Desktop>(*this); }

  Result<std::unique_ptr<capture::CaptureStream>> create_capture(const capture::ResolvedTarget& target,
                                                                 std::chrono::nanoseconds min_interval) override {
    // Records the target and interval before the error check, so tests can inspect them even when
    // creation fails.
    std::lock_guard lock(mutex_);
    created.push_back(target);
    intervals.push_back(min_interval);
    if (!create_error.empty()) return make_error(create_error);
    return std::unique_ptr<capture::CaptureStream>(std::make_unique<Stream>(*this));
  }

  // Test-side settings (set before the worker starts, or under the lock through `with`).
  bool supported = true;
  bool allowed = true;
  bool grant_on_request = true;
  int access_requests = 0;
  std::vector<capture::MonitorRecord> monitors;
  std::vector<capture::WindowRecord> windows;
  std::string create_error;
  std::deque<ReadOutcome> script;     // when empty, every read gives a fresh frame of age 0
  // With n ≥ 0, the first n liveness checks answer alive and the next answers gone. A value of 3
  // gives alive three times, then gone.
  int alive_checks_before_gone = -1;  // -1: the window never goes
  // Counted down once per Desktop created. Only the Desktop built when it reaches zero lists no
  // windows. A value of 1 lets the first Desktop see windows and hides them from the second; -1
  // never hides them.
  int desktops_before_windows_vanish = -1;

  // Filled from the worker's thread under mutex_ by create_capture and read_next_frame.
  std::vector<capture::ResolvedTarget> created;
  std::vector<std::chrono::nanoseconds> intervals;
  std::vector<std::chrono::nanoseconds> read_times;  // fake time of every read

  // Exposes the lock so a test can change the settings above while a worker runs.
  std::mutex& mutex() { return mutex_; }

 private:
  class Desktop : public capture::DesktopQuery {
   public:
    explicit Desktop(FakePlatform& p) : p_(p) {
      std::lock_guard lock(p_.mutex_);
      if (p_.desktops_before_windows_vanish >= 0 && p_.desktops_before_windows_vanish-- == 0) hide_windows_ = true;
    }
    std::vector<capture::MonitorRecord> monitors() override {
      std::lock_guard lock(p_.mutex_);
      return p_.monitors;
    }
    std::vector<capture::WindowRecord> windows() override {
      std::lock_guard lock(p_.mutex_);
      if (hide_windows_) return {};
      return p_.windows;
    }
    bool window_alive(capture::WindowId) override {
      std::lock_guard lock(p_.mutex_);
      if (p_.alive_checks_before_gone < 0) return true;
      return p_.alive_checks_before_gone-- > 0;
    }

   private:
    FakePlatform& p_;
    bool hide_windows_ = false;
  };

  class Stream : public capture::CaptureStream {
   public:
    explicit Stream(FakePlatform& p) : p_(p) {}
    // Records the fake time of the read, then takes the next scripted outcome under the lock, and
    // acts on it after releasing the lock.
    Result<std::optional<capture::CapturedFrame>> read_next_frame(std::chrono::nanoseconds wait) override {
      ReadOutcome outcome;
      {
        std::lock_guard lock(p_.mutex_);
        p_.read_times.push_back(p_.clock_->elapsed());
        if (!p_.script.empty()) {
          outcome = p_.script.front();
          p_.script.pop_front();
        }
      }
      switch (outcome.kind) {
        case ReadOutcome::none:
          // A read that finds no frame uses up the whole wait in fake time, as a blocking read
          // would.
          p_.clock_->advance(wait);
          return std::optional<capture::CapturedFrame>{};
        case ReadOutcome::error:
          return make_error(outcome.error_text);
        case ReadOutcome::frame:
          break;
      }
      // Every successful read gives the same 8 × 6 solid frame; only its age comes from the
      // script.
      return std::optional<capture::CapturedFrame>(solid_frame(8, 6, 10, 20, 30, outcome.age));
    }

   private:
    FakePlatform& p_;
  };

  std::shared_ptr<FakeClock> clock_;
  std::mutex mutex_;
};

// The counter is passed by pointer and stays owned by the caller, while the platform and clock are
// shared with the worker.
inline capture::WorkerServices fake_services(std::shared_ptr<FakePlatform> platform, std::shared_ptr<FakeClock> clock,
                                             std::atomic<std::uint64_t>* seq) {
  capture::WorkerServices s;
  s.platform = std::move(platform);
  s.clock = std::move(clock);
  s.frame_seq = seq;
  return s;
}

}  // namespace ostrel::test
