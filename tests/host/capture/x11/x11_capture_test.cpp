// Listing and capture against a real X server with a window manager (scripts/with-test-env).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <cstdlib>
#include <filesystem>

#include "capture/backend/x11/x11_capture_platform.hpp"
#include "capture/capture_fakes.hpp"
#include "capture/targets/target_resolution.hpp"
#include "logs/log_recorder.hpp"
#include "test_window.hpp"

namespace ostrel::capture {
namespace {

using namespace std::chrono_literals;
using test::TestDisplay;

// 0x3366CC is red 51, green 102, blue 204, the values that expect_colour compares against.
constexpr std::uint32_t kColour = 0x3366CC;
constexpr std::uint32_t kCoverColour = 0xEE2211;

struct Rgb {
  int r, g, b;
};

// Decodes a JPEG and returns the pixel at (x, y) along with the image size.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // Pixels are packed three bytes each with no row padding. For example, (50, 150) in a 400-wide
  // image starts at byte (150 * 400 + 50) * 3 = 180150.
  Rgb at(int x, int y) const {
    const auto* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// The header is read first to get the size, and the buffer is sized to width * height * 3. The
// image is then decompressed as tightly packed RGB (pitch 0 means width * 3). Failures are
// recorded with EXPECT and the image is still returned, so the callers' size checks fail as well.
Decoded decode(const std::vector<std::uint8_t>& jpeg) {
  Decoded out;
  tjhandle handle = tjInitDecompress();
  int subsampling = 0;
  int colourspace = 0;
  EXPECT_EQ(tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &out.width, &out.height, &subsampling, &colourspace),
            0);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  EXPECT_EQ(tjDecompress2(handle, jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0, out.height, TJPF_RGB, 0), 0);
  tjDestroy(handle);
  return out;
}

// JPEG is lossy, so each channel may differ from the expected value by up to 6.
void expect_colour(Rgb got, std::uint32_t rgb) {
  EXPECT_NEAR(got.r, static_cast<int>(rgb >> 16), 6);
  EXPECT_NEAR(got.g, static_cast<int>((rgb >> 8) & 0xFF), 6);
  EXPECT_NEAR(got.b, static_cast<int>(rgb & 0xFF), 6);
}

// Gives the name of the running test binary, read from the Linux /proc link. Window targets of
// this process are expected to carry it.
std::string own_exe() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

class X11Capture : public testing::Test {
 protected:
  void SetUp() override {
    // The TestDisplay member has already tried to connect when SetUp runs, so its result is
    // checked only once a DISPLAY is known to be set.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under scripts/with-test-env)";
    ASSERT_TRUE(display.ok());
    platform = default_capture_platform();
  }

  // The window as listed, once the window manager has taken it on.
  std::optional<TargetListItem> listed(const std::string& title) {
    std::optional<TargetListItem> found;
    TestDisplay::eventually([&] {
      auto desktop = platform->open_desktop();
      for (auto& item : list_targets(*desktop)) {
        if (!item.target.is_monitor() && item.target.title == title) found = item;
      }
      return found.has_value();
    });
    return found;
  }

  TestDisplay display;
  std::shared_ptr<CapturePlatform> platform;
  test::RecordingApp app;
};

TEST_F(X11Capture, CoveredWindowIsListedAndCapturedWhole) {
  const std::string title = "Ostrel テスト窓 " + std::to_string(::getpid());
  const auto window =
      display.create_window(kColour, 100, 100, 400, 300, title, std::string("ostrel-test\0OstrelTest\0", 23));
  auto item = listed(title);
  ASSERT_TRUE(item) << "the test window was never listed";
  EXPECT_EQ(item->target, TargetRef::window(own_exe(), "OstrelTest", title));
  EXPECT_EQ(item->label, title + "（" + own_exe() + "）");
  display.fill(window, kColour, 400, 300);

  // Another window over its right half.
  const auto cover = display.create_window(kCoverColour, 320, 50, 400, 500, "cover", std::string("c\0C\0", 4), true);
  display.fill(cover, kCoverColour, 400, 500);

  auto worker = spawn_capture_worker(app, item->target, WorkerServices{platform});
  ASSERT_TRUE(worker.ok()) << worker.error();
  // The worker first reports the target as capturable and then sends its first frame, at the
  // window's own 400 x 300.
  const auto events = app.wait_for_events(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload["capturable"], true);
  ASSERT_EQ(events[1].name, "ostrel://frame-ready") << events[1].payload.dump();
  EXPECT_EQ(events[1].payload["width"], 400);
  EXPECT_EQ(events[1].payload["height"], 300);
  std::vector<std::uint8_t> jpeg;
  {
    // The inner scope holds the frame slot's lock only while the JPEG is copied out, not while it
    // is decoded.
    auto slot = worker->latest_frame().lock();
    ASSERT_TRUE(slot && **slot);
    jpeg = (**slot)->jpeg;
  }
  const auto image = decode(jpeg);
  ASSERT_EQ(image.width, 400);
  // (50, 150) lies left of the cover. Seeing the window's colour at (350, 150) as well shows that
  // the window's own contents are read, not the screen.
  expect_colour(image.at(50, 150), kColour);
  expect_colour(image.at(350, 150), kColour);  // under the cover on screen

  // Closing the window ends the capture with its event.
  display.destroy(window);
  // wait_for_events counts every event so far, so 3 means one more after the two above.
  const auto after = app.wait_for_events(3);
  ASSERT_EQ(after.size(), 3u);
  // The whole payload is compared as dumped text, so key order and the label must match exactly.
  EXPECT_EQ(after[2].payload.dump(),
            R"({"capturable":false,"targetLabel":")" + item->label + R"(","reason":"対象が閉じられました"})");
  worker->stop();
  display.destroy(cover);
}

TEST_F(X11Capture, MinimisedWindowGivesNoFrame) {
  const std::string title = "Ostrel minimised " + std::to_string(::getpid());
  const auto window = display.create_window(kColour, 10, 10, 200, 100, title, std::string("m\0Min\0", 6));
  auto item = listed(title);
  ASSERT_TRUE(item);
  auto desktop = platform->open_desktop();
  auto resolved = resolve_target(*desktop, item->target);
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  // The stream is made before the window is minimised, so the reads below show what an open
  // capture does afterwards.
  auto stream = platform->create_capture(*resolved, 10s);
  ASSERT_TRUE(stream.ok()) << stream.error();

  display.iconify(window);
  ASSERT_TRUE(TestDisplay::eventually([&] { return listed(title).has_value(); }));  // still listed
  std::optional<CapturedFrame> frame;
  // Polls until one read succeeds with no frame. Every read must still succeed; an error fails the
  // test rather than ending the wait.
  ASSERT_TRUE(TestDisplay::eventually([&] {
    auto read = (*stream)->read_next_frame(100ms);
    EXPECT_TRUE(read.ok());
    return read.ok() && !*read;
  })) << "a minimised window still gave frames";
  // Minimised is not closed: the window counts as alive until it is destroyed.
  EXPECT_TRUE(desktop->window_alive(resolved->window));
  display.destroy(window);
  EXPECT_TRUE(TestDisplay::eventually([&] { return !desktop->window_alive(resolved->window); }));
}

TEST_F(X11Capture, MonitorIsListedWithSizeAndPrimaryMarkAndCaptured) {
  // Mark the first output primary, as a desktop with a primary monitor has it.
  auto* c = display.c();
  // The first RandR output comes from the current screen resources; the server must report at
  // least one.
  capture::x11::XcbPtr<xcb_randr_get_screen_resources_current_reply_t> resources(
      xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, display.root()),
                                                   nullptr));
  ASSERT_TRUE(resources);
  ASSERT_GT(xcb_randr_get_screen_resources_current_outputs_length(resources.get()), 0);
  xcb_randr_set_output_primary(c, display.root(), xcb_randr_get_screen_resources_current_outputs(resources.get())[0]);
  // The round trip makes sure the primary output is set before the desktop is listed.
  display.xcb_aux_sync();

  auto desktop = platform->open_desktop();
  const auto items = list_targets(*desktop);
  ASSERT_FALSE(items.empty());
  // Monitors are expected first in the list. The test server's screen is 1920 x 1080, which the
  // label shows next to the primary mark.
  ASSERT_TRUE(items[0].target.is_monitor());
  const auto& device = items[0].target.device;
  EXPECT_EQ(items[0].label, "画面全体（" + device + "） 1920x1080 ＊主");

  // Something known on screen to find in the frame.
  const auto marker = display.create_window(kColour, 0, 0, 300, 200, "marker", std::string("k\0K\0", 4), true);
  display.fill(marker, kColour, 300, 200);
  auto resolved = resolve_target(*desktop, items[0].target);
  ASSERT_TRUE(resolved.ok());
  auto stream = platform->create_capture(*resolved, 10s);
  ASSERT_TRUE(stream.ok()) << stream.error();
  auto read = (*stream)->read_next_frame(2500ms);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_TRUE(*read);
  EXPECT_EQ((*read)->width, 1920u);
  EXPECT_EQ((*read)->height, 1080u);
  // Raw frames use 4 bytes per pixel with blue, green and red at offsets 0, 1 and 2, and rows are
  // row_pitch bytes apart. Pixel (100, 100) lies inside the marker.
  const auto* p = &(*read)->pixels[(size_t{100} * (*read)->row_pitch) + 100 * 4];
  EXPECT_EQ((static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0], kColour);
  display.destroy(marker);
}

// A monitor of the test's own, made with `xrandr --setmonitor NAME geometry none` and deleted again
// at the end.
class TestMonitor {
 public:
  explicit TestMonitor(std::string name) : name_(std::move(name)) {}
  ~TestMonitor() { remove(); }

  // Creates the monitor, or deletes it and creates it again elsewhere (the server refuses to
  // replace a monitor in place).
  void place(int x, int y, int width, int height) {
    remove();
    // xrandr geometry is width/mm-width x height/mm-height + x + y, here with the millimetre
    // values equal to the pixel values. For example, place(960, 0, 960, 1080) gives
    // "960/960x1080/1080+960+0".
    const auto geometry = fmt::format("{0}/{0}x{1}/{1}+{2}+{3}", width, height, x, y);
    // "none" gives the monitor no output, so it is only a named rectangle on the screen.
    EXPECT_EQ(std::system(fmt::format("xrandr --setmonitor {} {} none", name_, geometry).c_str()), 0);
  }

  // Output is discarded and the exit status ignored, since the monitor may not exist, as on the
  // first place() or in the destructor after an explicit remove().
  void remove() { (void)std::system(fmt::format("xrandr --delmonitor {} >/dev/null 2>&1", name_).c_str()); }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

std::uint32_t pixel_at(const CapturedFrame& frame, std::uint32_t x, std::uint32_t y) {
  // This uses the same packing as the raw frame check above: red at byte 2, green at 1, blue at 0.
  const auto* p = &frame.pixels[(size_t{y} * frame.row_pitch) + size_t{x} * 4];
  return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

TEST_F(X11Capture, WithoutAPrimaryOutputTheMonitorAtTheOriginIsPrimary) {
  // With no primary output, the listing must pick one itself. The side monitor at x 960 is not at
  // the origin, so it must not be the one picked.
  xcb_randr_set_output_primary(display.c(), display.root(), XCB_NONE);
  TestMonitor side("OSTREL-SIDE-" + std::to_string(::getpid()));
  side.place(960, 0, 960, 1080);

  auto desktop = platform->open_desktop();
  std::vector<std::string> primary;
  for (const auto& item : list_targets(*desktop)) {
    if (item.target.is_monitor() && item.label.ends_with(" ＊主")) primary.push_back(item.target.device);
  }
  ASSERT_EQ(primary.size(), 1u);
  EXPECT_NE(primary[0], side.name());
}

TEST_F(X11Capture, MonitorIsReadWhereItIsNowAtItsFirstSizeAndEndsWhenGone) {
  constexpr std::uint32_t kMovedColour = 0x22AA44;
  const auto first = display.create_window(kColour, 0, 0, 300, 200, "first", std::string("f\0F\0", 4), true);
  display.fill(first, kColour, 300, 200);
  const auto second = display.create_window(kMovedColour, 600, 400, 300, 200, "second", std::string("s\0S\0", 4), true);
  display.fill(second, kMovedColour, 300, 200);
  TestMonitor monitor("OSTREL-MOVED-" + std::to_string(::getpid()));
  // The monitor starts over the first window: frame pixel (150, 100) is screen (150, 100), inside
  // that window.
  monitor.place(0, 0, 300, 200);

  auto desktop = platform->open_desktop();
  const auto target = TargetRef::monitor(monitor.name());
  auto resolved = resolve_target(*desktop, target);
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  auto stream = platform->create_capture(*resolved, 10s);
  ASSERT_TRUE(stream.ok()) << stream.error();
  auto read = (*stream)->read_next_frame(2500ms);
  ASSERT_TRUE(read.ok() && *read) << (read.ok() ? "no frame" : read.error());
  EXPECT_EQ(pixel_at(**read, 150, 100), kColour);

  // Re-created under the same name elsewhere: the new place, still alive.
  monitor.place(600, 400, 300, 200);
  // After the move, frame pixel (150, 100) is screen (750, 500), inside the second window at (600,
  // 400).
  read = (*stream)->read_next_frame(2500ms);
  ASSERT_TRUE(read.ok() && *read) << (read.ok() ? "no frame" : read.error());
  EXPECT_EQ(pixel_at(**read, 150, 100), kMovedColour);
  // Even after being deleted and re-created under the same name, the target still counts as alive.
  EXPECT_TRUE(target_is_alive(*desktop, *resolved, target));

  // Smaller now: the frame keeps its first size and the rest is black.
  monitor.place(600, 400, 150, 100);
  // The 150 x 100 monitor at (600, 400) fills the top-left of the 300 x 200 frame. Frame (100, 50)
  // is screen (700, 450), inside the second window, while frame (200, 150) is outside the monitor
  // and reads 0.
  read = (*stream)->read_next_frame(2500ms);
  ASSERT_TRUE(read.ok() && *read) << (read.ok() ? "no frame" : read.error());
  EXPECT_EQ((*read)->width, 300u);
  EXPECT_EQ((*read)->height, 200u);
  EXPECT_EQ(pixel_at(**read, 100, 50), kMovedColour);
  EXPECT_EQ(pixel_at(**read, 200, 150), 0u);

  // Gone: no frame from the stream, and a running worker ends with its event.
  auto worker = spawn_capture_worker(app, target, WorkerServices{platform});
  ASSERT_TRUE(worker.ok()) << worker.error();
  // The worker must be running and have sent its first two events before the monitor is removed.
  ASSERT_EQ(app.wait_for_events(2).size(), 2u);
  monitor.remove();
  read = (*stream)->read_next_frame(2500ms);
  ASSERT_TRUE(read.ok()) << read.error();
  // A gone monitor gives a successful read with no frame, not an error.
  EXPECT_FALSE(*read);
  const auto events = app.wait_for_events(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].payload.dump(), R"({"capturable":false,"targetLabel":"画面全体（)" + monitor.name() +
                                          R"(）","reason":"対象が閉じられました"})");
  worker->stop();
  display.destroy(first);
  display.destroy(second);
}

// A monitor that reaches past the screen (for a moment while a screen is plugged in) is read where
// it lies on the screen; the rest of the frame is black.
TEST_F(X11Capture, MonitorPartlyOffTheScreenGivesItsOnScreenPart) {
  struct Case {
    const char* name;
    int x, y;                    // the monitor's 300 x 200 rectangle
    std::uint32_t on_x, on_y;    // a frame pixel on the screen, inside a marker
    std::uint32_t off_x, off_y;  // a frame pixel off the screen
  };
  // At (1770, 980), only 150 x 100 of the monitor lies on the 1920 x 1080 screen. There, frame
  // (75, 50) is screen (1845, 1030) in the bottom-right marker, and frame (200, 150) is screen
  // (1970, 1130), off the screen. At (-150, -100), frame (225, 150) is screen (75, 50) in the
  // top-left marker, while frame (50, 50) is off the screen.
  const Case cases[] = {
      {"past the bottom right", 1770, 980, 75, 50, 200, 150},
      {"before the top left", -150, -100, 225, 150, 50, 50},
  };
  // Markers cover each monitor's on-screen part.
  const auto top_left = display.create_window(kColour, 0, 0, 300, 200, "tl", std::string("t\0T\0", 4), true);
  display.fill(top_left, kColour, 300, 200);
  const auto bottom_right = display.create_window(kColour, 1620, 880, 300, 200, "br", std::string("b\0B\0", 4), true);
  display.fill(bottom_right, kColour, 300, 200);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The monitor is scoped to the loop body, so each case deletes it before the next case reuses
    // the name.
    TestMonitor monitor("OSTREL-PART-" + std::to_string(::getpid()));
    monitor.place(c.x, c.y, 300, 200);
    auto desktop = platform->open_desktop();
    auto resolved = resolve_target(*desktop, TargetRef::monitor(monitor.name()));
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    auto stream = platform->create_capture(*resolved, 10s);
    ASSERT_TRUE(stream.ok()) << stream.error();
    auto read = (*stream)->read_next_frame(2500ms);
    ASSERT_TRUE(read.ok() && *read) << (read.ok() ? "no frame" : read.error());
    EXPECT_EQ((*read)->width, 300u);
    EXPECT_EQ((*read)->height, 200u);
    EXPECT_EQ(pixel_at(**read, c.on_x, c.on_y), kColour);
    EXPECT_EQ(pixel_at(**read, c.off_x, c.off_y), 0u);
  }

  // Through the worker: the first attempt, at once, gives a frame of the monitor's size.
  TestMonitor monitor("OSTREL-PART-" + std::to_string(::getpid()));
  monitor.place(1770, 980, 300, 200);
  auto worker = spawn_capture_worker(app, TargetRef::monitor(monitor.name()), WorkerServices{platform});
  ASSERT_TRUE(worker.ok()) << worker.error();
  // The frame has the monitor's full 300 x 200, not just its on-screen 150 x 100.
  const auto events = app.wait_for_events(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload["capturable"], true);
  ASSERT_EQ(events[1].name, "ostrel://frame-ready") << events[1].payload.dump();
  EXPECT_EQ(events[1].payload["width"], 300);
  EXPECT_EQ(events[1].payload["height"], 200);
  worker->stop();
  display.destroy(top_left);
  display.destroy(bottom_right);
}

// Wholly off the screen there is nothing to read: every attempt fails with the reason, the log says
// so once, and the capture goes on.
TEST_F(X11Capture, MonitorWhollyOffTheScreenIsReportedAndLoggedOnce) {
  // The recorder is made first, so it records every log line from the capture below.
  test::LogRecorder log;
  TestMonitor monitor("OSTREL-OFF-" + std::to_string(::getpid()));
  monitor.place(0, 0, 300, 200);
  auto desktop = platform->open_desktop();
  auto resolved = resolve_target(*desktop, TargetRef::monitor(monitor.name()));
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  // The stream is created while the monitor is on the screen; the monitor is moved off only
  // afterwards.
  auto stream = platform->create_capture(*resolved, 10s);
  ASSERT_TRUE(stream.ok()) << stream.error();

  // x 2000 is past the screen's 1920-pixel width, so none of the 300 x 200 rectangle is on the
  // screen.
  const std::string reason =
      "フレームを読めません: monitor " + monitor.name() + " at 300x200+2000+0 lies outside the screen (1920x1080)";
  monitor.place(2000, 0, 300, 200);
  // Both failing reads give the same error, yet only one "lies outside it" line may be logged for
  // them.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto read = (*stream)->read_next_frame(2500ms);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), reason);
  }
  monitor.place(100, 100, 300, 200);
  auto read = (*stream)->read_next_frame(2500ms);
  ASSERT_TRUE(read.ok() && *read) << (read.ok() ? "no frame" : read.error());

  std::vector<std::string> lines;
  for (const auto& record : log.records()) {
    if (record.target == "app_lib::capture" && record.message.starts_with("monitor " + monitor.name())) {
      lines.push_back(record.message);
    }
  }
  // There is one line for going off the screen and one for coming back, however many reads failed
  // in between.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("lies outside it"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("on the screen again"), std::string::npos) << lines[1];

  // Through the worker: the first attempt, at once, reports the failure.
  monitor.place(2000, 0, 300, 200);
  auto worker = spawn_capture_worker(app, TargetRef::monitor(monitor.name()), WorkerServices{platform});
  ASSERT_TRUE(worker.ok()) << worker.error();
  const auto events = app.wait_for_events(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload["capturable"], true);
  ASSERT_EQ(events[1].name, "ostrel://frame-failed") << events[1].payload.dump();
  EXPECT_EQ(events[1].payload["reason"], reason);
  worker->stop();
}

}  // namespace
}  // namespace ostrel::capture
