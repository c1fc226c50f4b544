#pragma once
// The capture thread: one target, one frame every ten seconds, announced to the page by events.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/backend/capture_platform.hpp"
#include "capture/encode/jpeg_encoding.hpp"
#include "capture/session/clock.hpp"
#include "capture/targets/target_ref.hpp"
#include "common/app_handle.hpp"
#include "common/guarded.hpp"
#include "common/result.hpp"

namespace ostrel::capture {

inline constexpr std::chrono::seconds kCapturePeriod{10};
inline constexpr std::chrono::milliseconds kFrameWait{2500};
inline constexpr std::chrono::seconds kOldestFrame{2};
inline constexpr std::chrono::milliseconds kShortestSleep{50};
inline constexpr std::chrono::seconds kLongestSleep{1};

inline constexpr std::string_view kTargetClosedText = "対象が閉じられました";
inline constexpr std::string_view kNoFrameText = "画面が取得できませんでした（最小化・ロック中の可能性）";

// The newest encoded frame, waiting for the page to take it.
struct LatestFrame {
  std::vector<std::uint8_t> jpeg;
  std::uint64_t seq = 0;
};
using FrameSlot = Guarded<std::optional<LatestFrame>>;

// The process-wide frame sequence counter: starts at 1, never reset, shared by every worker.
std::atomic<std::uint64_t>& next_frame_seq();

// What a worker is built from; tests replace the platform, the clock, the encoder and the counter.
struct WorkerServices {
  std::shared_ptr<CapturePlatform> platform;
  std::shared_ptr<Clock> clock = make_system_clock();
  std::function<std::unique_ptr<JpegEncoder>()> make_encoder = make_turbojpeg_encoder;
  std::atomic<std::uint64_t>* frame_seq = &next_frame_seq();
};

// Handle of one capture thread. Destroying or stopping it sets the stop flag and waits for the
// thread; a thread that ended by itself is simply joined.
class CaptureWorker {
 public:
  CaptureWorker(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<FrameSlot> latest_frame, std::thread thread);
  CaptureWorker(CaptureWorker&&) noexcept = default;
  CaptureWorker& operator=(CaptureWorker&&) = delete;
  ~CaptureWorker();

  void stop();
  FrameSlot& latest_frame() { return *latest_frame_; }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<FrameSlot> latest_frame_;
  std::thread thread_;
};

// Checks that the target resolves now (the error is the resolution's text, and no event is
// raised), then starts the thread, which resolves again and captures.
Result<CaptureWorker> spawn_capture_worker(AppHandle& app, const TargetRef& target, const WorkerServices& services);

// "ostrel://capture-state" labelled with the target.
void emit_capture_state(AppHandle& app, const TargetRef& target, bool capturable, std::optional<std::string> reason);
// "ostrel://frame-failed".
void emit_frame_failed(AppHandle& app, std::string reason);

}  // namespace ostrel::capture
