// The frame pipeline (BGRX to RGB, reduction to 1280 on the longer side, JPEG within the limit)
// on full-size synthetic frames, and the capture of a monitor on the current X display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "capture/backend/x11/x11_capture_platform.hpp"
#include "capture/encode/frame_scaling.hpp"
#include "capture/encode/jpeg_encoding.hpp"
#include "capture/targets/target_resolution.hpp"

namespace ostrel::capture {
namespace {

// Smooth gradients with hard-edged blocks: a desktop's mix of flat areas and detail. The Pillow
// side (capture_pipeline_pillow.py) builds the same bytes.
std::vector<std::uint8_t> synthetic_bgrx(std::uint32_t w, std::uint32_t h) {
  // Four bytes per pixel in B, G, R, X order with no row padding; widening w to size_t first keeps
  // 2560 * 1440 * 4 from being computed in 32 bits.
  std::vector<std::uint8_t> out(size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &out[(size_t{y} * w + x) * 4];
      // The frame is cut into 64x48 cells, and a cell is a solid block when its column plus its
      // row index is a multiple of 5. For example, x=130, y=100 gives 2+2=4, a gradient, while
      // x=200, y=100 gives 3+2=5, a block.
      const bool block = ((x / 64) + (y / 48)) % 5 == 0;
      // Outside blocks, blue ramps from 0 to just under 255 across the width. For example, at
      // w=1920, x=960 gives 960*255/1920 = 127.
      p[0] = static_cast<std::uint8_t>(block ? 240 : (x * 255) / w);
      p[1] = static_cast<std::uint8_t>(block ? 240 : (y * 255) / h);
      // Red repeats every time (x+y)*3 passes a multiple of 256, which gives fine diagonal detail
      // next to the smooth ramps.
      p[2] = static_cast<std::uint8_t>(block ? 32 : ((x + y) * 3) & 0xFF);
      p[3] = 255;
    }
  }
  return out;
}

// Returns the VmRSS figure from /proc/self/status, which is in KiB. Returns 0 when the file cannot
// be read or has no such line.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    // Only the first word of each line is compared as a key; the rest of the line, up to 4096
    // characters, is skipped.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Times one frame per iteration through conversion, reduction and encoding. The input frame and
// the encoder are made once, outside the timed loop.
void BM_FramePipeline(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const auto frame = synthetic_bgrx(w, h);
  auto encoder = make_turbojpeg_encoder();
  size_t bytes = 0;
  long rss_after_first = 0;
  for (auto _ : state) {
    // The stride is w * 4 because synthetic_bgrx packs its rows with no padding.
    const auto rgb = bgra_to_rgb(frame, w, h, w * 4);
    const auto scaled = downscale_to_fit(rgb, kLongestSide);
    auto jpeg = encode_jpeg_within_limit(scaled, kJpegQualities, *encoder);
    // A failed encode ends the run with the encoder's own message instead of timing a partial
    // pipeline.
    if (!jpeg) {
      state.SkipWithError(jpeg.error().c_str());
      return;
    }
    bytes = jpeg->size();
    benchmark::DoNotOptimize(jpeg->data());
    // Sampled once, after the first frame, so buffers that the first frame allocated count in the
    // baseline. The growth counter below compares the final reading with it.
    if (rss_after_first == 0) rss_after_first = resident_kib();
  }
  // The size of the last frame's JPEG. It stays 0 when the loop never ran.
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
  // Resident memory growth after the first frame: stays near zero when nothing accumulates.
  state.counters["rss_growth_kib"] = static_cast<double>(resident_kib() - rss_after_first);
}
BENCHMARK(BM_FramePipeline)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

// Times a single step on the same 1920x1080 frame. The inputs of all three steps are prepared
// before the loop, so each case measures only its own step.
void BM_FrameSteps(benchmark::State& state) {
  const std::uint32_t w = 1920;
  const std::uint32_t h = 1080;
  const auto frame = synthetic_bgrx(w, h);
  const auto rgb = bgra_to_rgb(frame, w, h, w * 4);
  const auto scaled = downscale_to_fit(rgb, kLongestSide);
  auto encoder = make_turbojpeg_encoder();
  for (auto _ : state) {
    // Argument 0 times the conversion, 1 times the reduction of the converted frame, and any other
    // value times the quality-70 encode of the reduced frame.
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(bgra_to_rgb(frame, w, h, w * 4).pixels.data());
        break;
      case 1:
        benchmark::DoNotOptimize(downscale_to_fit(rgb, kLongestSide).pixels.data());
        break;
      default:
        benchmark::DoNotOptimize(encoder->encode(scaled, 70).value().data());
        break;
    }
  }
  // Indexed by the same argument; only 0, 1 and 2 are registered below.
  static const char* kNames[] = {"convert", "resize", "jpeg q70"};
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_FrameSteps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Needs a running X display. It captures the first monitor that the desktop lists, and each
// iteration waits up to 2.5 s for a new frame.
void BM_CaptureMonitor(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display");
    return;
  }
  auto platform = default_capture_platform();
  auto desktop = platform->open_desktop();
  const auto monitors = desktop->monitors();
  if (monitors.empty()) {
    state.SkipWithError("no monitor");
    return;
  }
  auto resolved = resolve_target(*desktop, TargetRef::monitor(monitors[0].device));
  auto stream = platform->create_capture(*resolved, std::chrono::seconds(10));
  if (!stream) {
    state.SkipWithError(stream.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto frame = (*stream)->read_next_frame(std::chrono::milliseconds(2500));
    // Skips both when the read fails and when it succeeds without handing out a frame.
    if (!frame || !*frame) {
      state.SkipWithError("no frame");
      return;
    }
    benchmark::DoNotOptimize((*frame)->pixels.data());
  }
  // The label is the captured monitor's size, for example "1920x1080".
  state.SetLabel(std::to_string(monitors[0].rect.width()) + "x" + std::to_string(monitors[0].rect.height()));
}
BENCHMARK(BM_CaptureMonitor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::capture

BENCHMARK_MAIN();
