/*
 * Runs one capture target on its own thread. spawn_capture_worker first checks that the target
 * resolves, then starts a WorkerThread that resolves it again and opens a stream. Every
 * kCapturePeriod the thread reads a frame, converts, scales and encodes it, stores it in the
 * FrameSlot and emits a frame-ready event. Failures become frame-failed or capture-state events,
 * not errors returned to a caller. The stop flag and the slot are held through shared_ptr by both
 * the thread body and the CaptureWorker handle, and frame numbers come from one counter shared by
 * every worker.
 */
#include "capture/session/capture_worker.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "capture/encode/frame_scaling.hpp"
#include "capture/session/capture_events.hpp"
#include "capture/targets/target_resolution.hpp"
#include "common/panic.hpp"

namespace ostrel::capture {
namespace {

using namespace std::chrono;

struct EncodedFrame {
  std::vector<std::uint8_t> jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The reported size is the scaled one: a 2560 × 1440 capture is reduced to 1280 × 720, and that is
// what width and height carry.
Result<EncodedFrame> encode_frame(const CapturedFrame& frame, JpegEncoder& encoder) {
  const auto rgb = bgra_to_rgb(frame.pixels, frame.width, frame.height, frame.row_pitch);
  const auto scaled = downscale_to_fit(rgb, kLongestSide);
  auto jpeg = encode_jpeg_within_limit(scaled, kJpegQualities, encoder);
  if (!jpeg) return make_error(jpeg.error());
  return EncodedFrame{std::move(*jpeg), scaled.width, scaled.height};
}

// duration_cast truncates, so an age of 1999.9 ms reports 1999.
std::uint64_t whole_millis(nanoseconds age) {
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(age).count());
}

class WorkerThread {
 public:
  WorkerThread(AppHandle& app, TargetRef target, WorkerServices services, std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<FrameSlot> latest_frame)
      : app_(app),
        target_(std::move(target)),
        services_(std::move(services)),
        stop_(std::move(stop)),
        latest_frame_(std::move(latest_frame)) {}

  // However capture ends, the stream is closed and any untaken frame is dropped, so the slot is
  // empty once the thread finishes.
  void run() {
    capture_until_stopped();
    stream_.reset();
    // A frame the page has not taken goes with the worker.
    if (auto slot = latest_frame_->lock()) (**slot).reset();
  }

 private:
  // A resolution or stream failure ends the thread after one capture-state event with capturable
  // false. Otherwise one event with capturable true precedes the loop. The deadline starts at now,
  // so the first attempt is immediate.
  void capture_until_stopped() {
    Clock& clock = *services_.clock;
    auto desktop = services_.platform->open_desktop();
    auto resolved = resolve_target(*desktop, target_);
    if (!resolved) return emit_capture_state(app_, target_, false, resolved.error());
    auto stream = services_.platform->create_capture(*resolved, kCapturePeriod);
    if (!stream) return emit_capture_state(app_, target_, false, stream.error());
    stream_ = std::move(*stream);
    emit_capture_state(app_, target_, true, std::nullopt);

    auto encoder = services_.make_encoder();
    auto deadline = clock.now();
    // Stop and liveness are checked on every pass, so either is noticed after at most one sleep,
    // or once an attempt in progress finishes.
    for (;;) {
      if (stop_->load()) return;
      if (!target_is_alive(*desktop, *resolved, target_)) {
        stream_.reset();
        return emit_capture_state(app_, target_, false, std::string(kTargetClosedText));
      }
      if (clock.now() >= deadline) {
        // From the clock, not from the old deadline: a late attempt never causes a burst.
        deadline = clock.now() + kCapturePeriod;
        attempt_frame(*encoder);
      }
      // Sleeps the time left to the deadline, kept between 50 ms and 1 s: 9.4 s left sleeps 1 s,
      // and 20 ms left sleeps 50 ms.
      const auto remaining = std::max<nanoseconds>(deadline - clock.now(), nanoseconds::zero());
      clock.sleep_for(std::clamp<nanoseconds>(remaining, kShortestSleep, kLongestSleep));
    }
  }

  // Each outcome emits exactly one event: frame-failed for a read error, no frame, a stale frame
  // or an encoding error, and frame-ready otherwise.
  void attempt_frame(JpegEncoder& encoder) {
    // Taken before the read, so a failed attempt uses up its number.
    const std::uint64_t seq = services_.frame_seq->fetch_add(1);
    auto read = stream_->read_next_frame(kFrameWait);
    if (!read) return emit_frame_failed(app_, read.error());
    if (!*read) return emit_frame_failed(app_, std::string(kNoFrameText));
    const CapturedFrame& frame = **read;

    const std::uint64_t age_ms = whole_millis(frame.age);
    // The test is strictly greater, so a frame exactly 2 s old is still sent.
    if (frame.age > kOldestFrame) {
      return emit_frame_failed(app_, fmt::format("画面が古いため送りません（{} ms 前のもの）", age_ms));
    }
    // Subtracting the age dates captured_at to when the pixels were taken, not to when they were
    // read.
    const auto captured_at =
        rfc3339_local_millis(services_.clock->wall_now() - duration_cast<system_clock::duration>(frame.age));

    auto encoded = encode_frame(frame, encoder);
    if (!encoded) return emit_frame_failed(app_, encoded.error());

    const std::uint64_t bytes = encoded->jpeg.size();
    // A newer frame replaces one the page has not taken; only the latest is kept.
    if (auto slot = latest_frame_->lock()) {
      **slot = LatestFrame{std::move(encoded->jpeg), seq};
    }
    // After the store, so a page that answers at once finds the frame.
    FrameReadyEvent event{seq, captured_at, bytes, encoded->width, encoded->height, age_ms};
    app_.emit_event(std::string(kFrameReadyEvent), to_json(event));
  }

  AppHandle& app_;
  TargetRef target_;
  WorkerServices services_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<FrameSlot> latest_frame_;
  std::unique_ptr<CaptureStream> stream_;
};

}  // namespace

std::atomic<std::uint64_t>& next_frame_seq() {
  static std::atomic<std::uint64_t> counter{1};
  return counter;
}

CaptureWorker::CaptureWorker(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<FrameSlot> latest_frame,
                             std::thread thread)
    : stop_(std::move(stop)), latest_frame_(std::move(latest_frame)), thread_(std::move(thread)) {}

CaptureWorker::~CaptureWorker() { stop(); }

// On a second call, or on a moved-from handle (null stop_, thread not joinable), nothing happens.
void CaptureWorker::stop() {
  if (stop_) stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

// The block closes this desktop before the thread opens its own, since a desktop instance belongs
// to the thread that made it.
Result<CaptureWorker> spawn_capture_worker(AppHandle& app, const TargetRef& target, const WorkerServices& services) {
  {
    auto desktop = services.platform->open_desktop();
    auto check = resolve_target(*desktop, target);
    if (!check) return make_error(check.error());
  }
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto slot = std::make_shared<FrameSlot>();
  auto body = std::make_shared<WorkerThread>(app, target, services, stop, slot);
  // The lambda holds the body, so it lives as long as the thread; run executes inside panic::guard
  // labelled "capture worker".
  std::thread thread([body] { panic::guard("capture worker", [&] { body->run(); }); });
  return CaptureWorker(std::move(stop), std::move(slot), std::move(thread));
}

void emit_capture_state(AppHandle& app, const TargetRef& target, bool capturable, std::optional<std::string> reason) {
  // The reason is dropped whenever capturable is true.
  CaptureStateEvent event{capturable, target_label(target), capturable ? std::nullopt : std::move(reason)};
  app.emit_event(std::string(kCaptureStateEvent), to_json(event));
}

void emit_frame_failed(AppHandle& app, std::string reason) {
  app.emit_event(std::string(kFrameFailedEvent), to_json(FrameFailedEvent{std::move(reason)}));
}

}  // namespace ostrel::capture
