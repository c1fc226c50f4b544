#include "capture/backend/x11/x11_capture_stream.hpp"

#include <fmt/format.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "capture/targets/x11/x11_desktop_query.hpp"
#include "capture/targets/x11/xcb_util.hpp"
#include "common/log.hpp"
#include "common/os_error.hpp"

namespace ostrel::capture::x11 {
namespace {

using namespace std::chrono;

// X11 hands out pixels on request; this only paces the wait for a minimised window to return.
constexpr auto kPollInterval = milliseconds(20);

// Every image is read as 32-bit pixels, B, G, R, X in memory; frames hold their rows packed.
constexpr std::uint32_t kBytesPerPixel = 4;

constexpr std::string_view kLogTarget = "app_lib::capture";

constexpr std::string_view kEntryText = "キャプチャの入口を取得できません: ";
constexpr std::string_view kOpenText = "対象を開けません: ";
constexpr std::string_view kSizeText = "対象の大きさを取得できません: ";
constexpr std::string_view kPoolText = "フレームプールを作れません: ";
constexpr std::string_view kFrameText = "フレームを取得できません: ";
constexpr std::string_view kReadText = "フレームを読めません: ";
constexpr std::string_view kConvertText = "フレームを変換できません: ";

std::string with(std::string_view fixed, std::string_view reason) { return std::string(fixed) + std::string(reason); }

// A part of a frame: where it lies and how large it is, in pixels.
struct FramePart {
  std::uint32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};

// A black frame of the capture's size.
CapturedFrame empty_frame(std::uint32_t width, std::uint32_t height) {
  CapturedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.row_pitch = width * kBytesPerPixel;
  frame.pixels.assign(size_t{frame.row_pitch} * height, 0);
  return frame;
}

// A frame of the capture's size, black but for the packed rows of `part` placed where it lies.
CapturedFrame frame_from(const std::uint8_t* rows, std::uint32_t width, std::uint32_t height, const FramePart& part) {
  auto frame = empty_frame(width, height);
  const size_t row_bytes = size_t{part.width} * kBytesPerPixel;
  std::uint8_t* first = frame.pixels.data() + size_t{part.y} * frame.row_pitch + size_t{part.x} * kBytesPerPixel;
  for (std::uint32_t y = 0; y < part.height; ++y) {
    std::memcpy(first + size_t{y} * frame.row_pitch, rows + y * row_bytes, row_bytes);
  }
  return frame;
}

// GetImage of a rectangle of a drawable, with every row of it in the reply.
Result<XcbPtr<xcb_get_image_reply_t>> get_image(xcb_connection_t* c, xcb_drawable_t drawable, std::int16_t x,
                                                std::int16_t y, std::uint16_t width, std::uint16_t height) {
  xcb_generic_error_t* raw = nullptr;
  XcbPtr<xcb_get_image_reply_t> image(
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u), &raw));
  XcbError error(raw);
  if (!image) return make_error(with(kReadText, reply_error_text(error, c)));
  if (static_cast<size_t>(xcb_get_image_data_length(image.get())) < size_t{width} * height * kBytesPerPixel) {
    return make_error(with(kReadText, "short image"));
  }
  return image;
}

// Images of this depth must arrive as 32-bit little-endian pixels, B, G, R, X in memory.
Status check_pixel_layout(xcb_connection_t* c, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth != depth) continue;
    if (it.data->bits_per_pixel == kBytesPerPixel * 8 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
      return ok_status();
    }
    return make_error(fmt::format("unsupported pixel format (depth {}, {} bits per pixel, byte order {})", depth,
                                  it.data->bits_per_pixel, setup->image_byte_order));
  }
  return make_error(fmt::format("unsupported pixel format (depth {})", depth));
}

// Calls read_once until it yields a frame or an error, or the wait is over.
template <class ReadOnce>
Result<std::optional<CapturedFrame>> poll_for_frame(nanoseconds longest_wait, ReadOnce&& read_once) {
  const auto deadline = steady_clock::now() + longest_wait;
  for (;;) {
    auto frame = read_once();
    if (!frame || *frame) return frame;
    const auto now = steady_clock::now();
    if (now >= deadline) return std::optional<CapturedFrame>{};
    std::this_thread::sleep_for(std::min<nanoseconds>(kPollInterval, deadline - now));
  }
}

class WindowCapture final : public CaptureStream {
 public:
  WindowCapture(Connection connection, xcb_window_t window, std::uint32_t width, std::uint32_t height)
      : connection_(std::move(connection)), window_(window), width_(width), height_(height) {}

  ~WindowCapture() override {
    xcb_composite_unredirect_window(connection_.get(), window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(connection_.get());
  }

  Result<std::optional<CapturedFrame>> read_next_frame(nanoseconds longest_wait) override {
    return poll_for_frame(longest_wait, [&] { return read_once(); });
  }

 private:
  Result<std::optional<CapturedFrame>> read_once() {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* raw = nullptr;
    XcbPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), &raw));
    XcbError error(raw);
    if (!attributes) return make_error(with(kFrameText, reply_error_text(error, c)));
    // Minimised or on another desktop: the window has no pixels now.
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::optional<CapturedFrame>{};

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    error.reset(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window_, pixmap)));
    if (error) {
      // Unmapped between the two requests.
      if (error->error_code == XCB_MATCH) return std::optional<CapturedFrame>{};
      return make_error(with(kFrameText, error_text(*error)));
    }
    auto frame = read_pixmap(pixmap);
    xcb_free_pixmap(c, pixmap);
    return frame;
  }

  Result<std::optional<CapturedFrame>> read_pixmap(xcb_pixmap_t pixmap) {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* raw = nullptr;
    XcbPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &raw));
    XcbError error(raw);
    if (!geometry) return make_error(with(kFrameText, reply_error_text(error, c)));
    // Frames keep the size the window had when capture started: a grown window is cut, a shrunk
    // one leaves black.
    const FramePart part{0, 0, std::min<std::uint32_t>(width_, geometry->width),
                         std::min<std::uint32_t>(height_, geometry->height)};
    auto image =
        get_image(c, pixmap, 0, 0, static_cast<std::uint16_t>(part.width), static_cast<std::uint16_t>(part.height));
    if (!image) return make_error(image.error());
    const auto taken = steady_clock::now();
    if (auto layout = check_pixel_layout(c, (*image)->depth); !layout) {
      return make_error(with(kConvertText, layout.error()));
    }
    auto frame = frame_from(xcb_get_image_data(image->get()), width_, height_, part);
    frame.age = steady_clock::now() - taken;
    return std::optional<CapturedFrame>(std::move(frame));
  }

  Connection connection_;
  xcb_window_t window_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// A System V shared-memory segment attached to us and to the X server.
class SharedSegment {
 public:
  // The error says why the server and we cannot share memory.
  static Result<std::unique_ptr<SharedSegment>> attach(xcb_connection_t* c, size_t size) {
    const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return make_error("the X server has no MIT-SHM extension");
    const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return make_error("shmget: " + last_os_error_text());
    void* address = ::shmat(id, nullptr, 0);
    const int attach_errno = errno;
    // Marked for removal at once: it disappears with the last detach, even if we crash.
    ::shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return make_error("shmat: " + os_error_text(attach_errno));
    auto segment = std::unique_ptr<SharedSegment>(new SharedSegment(c, address, size));
    segment->seg_ = xcb_generate_id(c);
    // A server on another machine cannot attach it.
    XcbError error(xcb_request_check(c, xcb_shm_attach_checked(c, segment->seg_, static_cast<std::uint32_t>(id), 0)));
    if (error) return make_error("the X server cannot attach the segment: " + error_text(*error));
    segment->attached_ = true;
    return segment;
  }

  ~SharedSegment() {
    if (attached_) {
      xcb_shm_detach(connection_, seg_);
      xcb_flush(connection_);
    }
    ::shmdt(address_);
  }

  xcb_shm_seg_t seg() const { return seg_; }
  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(address_); }
  size_t size() const { return size_; }

 private:
  SharedSegment(xcb_connection_t* c, void* address, size_t size) : connection_(c), address_(address), size_(size) {}

  xcb_connection_t* connection_;
  void* address_;
  size_t size_;
  xcb_shm_seg_t seg_ = 0;
  bool attached_ = false;
};

// Empty (a width or height of 0 or less) when the two do not overlap.
Rect intersection(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// "300x200+1770+980", as xrandr writes a geometry.
std::string geometry_text(const Rect& rect) {
  return fmt::format("{}x{}+{}+{}", rect.width(), rect.height(), rect.left, rect.top);
}

// A monitor is read where it is now, looked up by name at every attempt: a monitor that moved or
// changed size keeps its name. Frames keep the size the monitor had when capture started: a
// grown monitor is cut, a shrunk one leaves black. Only what lies on the screen can be read (a
// monitor can reach past it for a moment while a screen is plugged in); the rest is black too.
class MonitorCapture final : public CaptureStream {
 public:
  MonitorCapture(Connection connection, MonitorRecord monitor)
      : connection_(std::move(connection)),
        device_(std::move(monitor.device)),
        width_(static_cast<std::uint16_t>(monitor.rect.width())),
        height_(static_cast<std::uint16_t>(monitor.rect.height())) {
    auto segment = SharedSegment::attach(connection_.get(), size_t{width_} * height_ * kBytesPerPixel);
    if (segment) {
      segment_ = std::move(*segment);
    } else if (log::enabled(log::Level::info)) {
      log::info(kLogTarget, "MIT-SHM is unavailable, monitor frames come through the X connection: " + segment.error());
    }
  }

  Result<std::optional<CapturedFrame>> read_next_frame(nanoseconds /*longest_wait*/) override {
    xcb_connection_t* c = connection_.get();
    const auto screen_cookie = xcb_get_geometry(c, connection_.root());
    const auto monitors = list_monitors(connection_);
    xcb_generic_error_t* raw = nullptr;
    XcbPtr<xcb_get_geometry_reply_t> screen(xcb_get_geometry_reply(c, screen_cookie, &raw));
    XcbError error(raw);
    const auto now =
        std::find_if(monitors.begin(), monitors.end(), [&](const MonitorRecord& m) { return m.device == device_; });
    // Gone: the worker's liveness check ends the capture.
    if (now == monitors.end()) return std::optional<CapturedFrame>{};
    if (!screen) return make_error(with(kReadText, reply_error_text(error, c)));

    const Rect& rect = now->rect;
    const Rect wanted{rect.left, rect.top,
                      static_cast<std::int32_t>(rect.left + std::clamp<std::int64_t>(rect.width(), 0, width_)),
                      static_cast<std::int32_t>(rect.top + std::clamp<std::int64_t>(rect.height(), 0, height_))};
    if (wanted.width() == 0 || wanted.height() == 0) return std::optional<CapturedFrame>(empty_frame(width_, height_));
    const Rect screen_rect{0, 0, screen->width, screen->height};
    const Rect shown = intersection(wanted, screen_rect);
    const bool off = shown.width() <= 0 || shown.height() <= 0;
    note_placement(off               ? Placement::off_screen
                   : shown == wanted ? Placement::on_screen
                                     : Placement::partly_off,
                   rect, screen_rect);
    if (off) {
      return make_error(with(kReadText, fmt::format("monitor {} at {} lies outside the screen ({}x{})", device_,
                                                    geometry_text(rect), screen->width, screen->height)));
    }
    const Area area{static_cast<std::int16_t>(shown.left), static_cast<std::int16_t>(shown.top),
                    FramePart{static_cast<std::uint32_t>(shown.left - wanted.left),
                              static_cast<std::uint32_t>(shown.top - wanted.top),
                              static_cast<std::uint32_t>(shown.width()), static_cast<std::uint32_t>(shown.height())}};
    return segment_ ? read_shared(area) : read_plain(area);
  }

 private:
  // A rectangle of the root window, and where it goes in the frame.
  struct Area {
    std::int16_t x, y;
    FramePart part;
  };

  enum class Placement { on_screen, partly_off, off_screen };

  // Logged when it changes, not at every frame.
  void note_placement(Placement now, const Rect& monitor, const Rect& screen) {
    if (now == placement_) return;
    placement_ = now;
    const auto where = fmt::format("monitor {} at {} on a {}x{} screen", device_, geometry_text(monitor),
                                   screen.width(), screen.height());
    switch (now) {
      case Placement::on_screen:
        if (log::enabled(log::Level::info)) log::info(kLogTarget, where + ": on the screen again");
        break;
      case Placement::partly_off:
        if (log::enabled(log::Level::info)) log::info(kLogTarget, where + ": reaches past it; that part stays black");
        break;
      case Placement::off_screen:
        if (log::enabled(log::Level::warn)) log::warn(kLogTarget, where + ": lies outside it; no frames meanwhile");
        break;
    }
  }

  Result<std::optional<CapturedFrame>> read_shared(const Area& area) {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* raw = nullptr;
    XcbPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, connection_.root(), area.x, area.y, static_cast<std::uint16_t>(area.part.width),
                          static_cast<std::uint16_t>(area.part.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->seg(),
                          0),
        &raw));
    XcbError error(raw);
    if (!reply) return make_error(with(kReadText, reply_error_text(error, c)));
    const auto taken = steady_clock::now();
    auto frame = frame_from(segment_->data(), width_, height_, area.part);
    frame.age = steady_clock::now() - taken;
    return std::optional<CapturedFrame>(std::move(frame));
  }

  Result<std::optional<CapturedFrame>> read_plain(const Area& area) {
    auto image = get_image(connection_.get(), connection_.root(), area.x, area.y,
                           static_cast<std::uint16_t>(area.part.width), static_cast<std::uint16_t>(area.part.height));
    if (!image) return make_error(image.error());
    const auto taken = steady_clock::now();
    auto frame = frame_from(xcb_get_image_data(image->get()), width_, height_, area.part);
    frame.age = steady_clock::now() - taken;
    return std::optional<CapturedFrame>(std::move(frame));
  }

  Connection connection_;
  std::string device_;
  std::uint16_t width_;
  std::uint16_t height_;
  std::unique_ptr<SharedSegment> segment_;
  Placement placement_ = Placement::on_screen;
};

Result<std::unique_ptr<CaptureStream>> create_window_capture(Connection connection, xcb_window_t window) {
  xcb_connection_t* c = connection.get();
  const auto* composite = xcb_get_extension_data(c, &xcb_composite_id);
  if (composite == nullptr || !composite->present) return make_error(with(kEntryText, "no Composite extension"));
  XcbPtr<xcb_composite_query_version_reply_t> version(
      xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
  if (!version || (version->major_version == 0 && version->minor_version < 2)) {
    return make_error(with(kEntryText, "Composite 0.2 or later is needed"));
  }
  // Automatic redirection keeps the window on screen while the server also keeps its pixels off
  // screen, whole, however the window is covered.
  XcbError error(
      xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
  if (error) return make_error(with(kOpenText, error_text(*error)));

  xcb_generic_error_t* raw = nullptr;
  XcbPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &raw));
  error.reset(raw);
  if (!geometry) {
    xcb_composite_unredirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    return make_error(with(kSizeText, reply_error_text(error, c)));
  }
  if (auto layout = check_pixel_layout(c, geometry->depth); !layout) {
    xcb_composite_unredirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    return make_error(with(kPoolText, layout.error()));
  }
  return std::unique_ptr<CaptureStream>(
      std::make_unique<WindowCapture>(std::move(connection), window, geometry->width, geometry->height));
}

Result<std::unique_ptr<CaptureStream>> create_monitor_capture(Connection connection, const MonitorRecord& monitor) {
  const Rect& rect = monitor.rect;
  if (rect.width() <= 0 || rect.height() <= 0 || rect.width() > 65535 || rect.height() > 65535) {
    return make_error(with(kSizeText, fmt::format("unusable monitor size {}x{}", rect.width(), rect.height())));
  }
  if (auto layout = check_pixel_layout(connection.get(), connection.screen().root_depth); !layout) {
    return make_error(with(kPoolText, layout.error()));
  }
  return std::unique_ptr<CaptureStream>(std::make_unique<MonitorCapture>(std::move(connection), monitor));
}

}  // namespace

Result<std::unique_ptr<CaptureStream>> create_x11_capture(const ResolvedTarget& target) {
  auto connection = Connection::open();
  if (!connection) return make_error(with(kEntryText, connection.error()));
  if (target.kind == ResolvedTarget::Kind::window) return create_window_capture(std::move(*connection), target.window);
  return create_monitor_capture(std::move(*connection), target.monitor);
}

}  // namespace ostrel::capture::x11
