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

namespace ostrel::capture::x11 {
namespace {

using namespace std::chrono;

// X11 hands out pixels on request; this only paces the wait for a minimised window to return.
constexpr auto kPollInterval = milliseconds(20);

constexpr std::string_view kEntryText = "キャプチャの入口を取得できません: ";
constexpr std::string_view kOpenText = "対象を開けません: ";
constexpr std::string_view kSizeText = "対象の大きさを取得できません: ";
constexpr std::string_view kPoolText = "フレームプールを作れません: ";
constexpr std::string_view kFrameText = "フレームを取得できません: ";
constexpr std::string_view kReadText = "フレームを読めません: ";
constexpr std::string_view kConvertText = "フレームを変換できません: ";

std::string with(std::string_view fixed, std::string_view reason) { return std::string(fixed) + std::string(reason); }

// Images of this depth must arrive as 32-bit little-endian pixels, B, G, R, X in memory.
Status check_pixel_layout(xcb_connection_t* c, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth != depth) continue;
    if (it.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) return ok_status();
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
    const auto w = std::min<std::uint32_t>(width_, geometry->width);
    const auto h = std::min<std::uint32_t>(height_, geometry->height);
    XcbPtr<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, static_cast<std::uint16_t>(w),
                         static_cast<std::uint16_t>(h), ~0u),
        &raw));
    error.reset(raw);
    if (!image) return make_error(with(kReadText, reply_error_text(error, c)));
    const auto taken = steady_clock::now();
    if (auto layout = check_pixel_layout(c, image->depth); !layout) return make_error(with(kConvertText, layout.error()));
    if (static_cast<size_t>(xcb_get_image_data_length(image.get())) < size_t{w} * h * 4) {
      return make_error(with(kReadText, "short image"));
    }

    CapturedFrame frame;
    frame.width = width_;
    frame.height = height_;
    frame.row_pitch = width_ * 4;
    frame.pixels.assign(size_t{frame.row_pitch} * height_, 0);
    const std::uint8_t* src = xcb_get_image_data(image.get());
    for (std::uint32_t y = 0; y < h; ++y) {
      std::memcpy(frame.pixels.data() + size_t{y} * frame.row_pitch, src + size_t{y} * w * 4, size_t{w} * 4);
    }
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
  static std::unique_ptr<SharedSegment> attach(xcb_connection_t* c, size_t size) {
    const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return nullptr;
    const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* address = ::shmat(id, nullptr, 0);
    // Marked for removal at once: it disappears with the last detach, even if we crash.
    ::shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return nullptr;
    auto segment = std::unique_ptr<SharedSegment>(new SharedSegment(c, address, size));
    segment->seg_ = xcb_generate_id(c);
    // A server on another machine cannot attach it; the caller then reads through the socket.
    XcbError error(xcb_request_check(c, xcb_shm_attach_checked(c, segment->seg_, static_cast<std::uint32_t>(id), 0)));
    if (error) return nullptr;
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

// A monitor is read where it is now, looked up by name at every attempt: a monitor that moved or
// changed size keeps its name. Frames keep the size the monitor had when capture started: a
// grown monitor is cut, a shrunk one leaves black.
class MonitorCapture final : public CaptureStream {
 public:
  MonitorCapture(Connection connection, MonitorRecord monitor)
      : connection_(std::move(connection)),
        device_(std::move(monitor.device)),
        width_(static_cast<std::uint16_t>(monitor.rect.width())),
        height_(static_cast<std::uint16_t>(monitor.rect.height())) {
    segment_ = SharedSegment::attach(connection_.get(), size_t{width_} * height_ * 4);
  }

  Result<std::optional<CapturedFrame>> read_next_frame(nanoseconds /*longest_wait*/) override {
    const auto monitors = list_monitors(connection_);
    const auto now = std::find_if(monitors.begin(), monitors.end(),
                                  [&](const MonitorRecord& m) { return m.device == device_; });
    // Gone: the worker's liveness check ends the capture.
    if (now == monitors.end()) return std::optional<CapturedFrame>{};
    const Area area{static_cast<std::int16_t>(now->rect.left), static_cast<std::int16_t>(now->rect.top),
                    static_cast<std::uint16_t>(std::clamp<std::int64_t>(now->rect.width(), 0, width_)),
                    static_cast<std::uint16_t>(std::clamp<std::int64_t>(now->rect.height(), 0, height_))};
    if (area.width == 0 || area.height == 0) return std::optional<CapturedFrame>(empty_frame());
    return segment_ ? read_shared(area) : read_plain(area);
  }

 private:
  struct Area {
    std::int16_t x, y;
    std::uint16_t width, height;
  };

  CapturedFrame empty_frame() const {
    CapturedFrame frame;
    frame.width = width_;
    frame.height = height_;
    frame.row_pitch = frame.width * 4;
    frame.pixels.assign(size_t{frame.row_pitch} * height_, 0);
    return frame;
  }

  // Rows of the area, packed, placed at the top left of a frame of the capture's size.
  CapturedFrame frame_from(const std::uint8_t* rows, const Area& area) const {
    auto frame = empty_frame();
    const size_t row_bytes = size_t{area.width} * 4;
    for (std::uint32_t y = 0; y < area.height; ++y) {
      std::memcpy(frame.pixels.data() + size_t{y} * frame.row_pitch, rows + y * row_bytes, row_bytes);
    }
    return frame;
  }

  Result<std::optional<CapturedFrame>> read_shared(const Area& area) {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* raw = nullptr;
    XcbPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, connection_.root(), area.x, area.y, area.width, area.height, ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->seg(), 0),
        &raw));
    XcbError error(raw);
    if (!reply) return make_error(with(kReadText, reply_error_text(error, c)));
    const auto taken = steady_clock::now();
    auto frame = frame_from(segment_->data(), area);
    frame.age = steady_clock::now() - taken;
    return std::optional<CapturedFrame>(std::move(frame));
  }

  Result<std::optional<CapturedFrame>> read_plain(const Area& area) {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* raw = nullptr;
    XcbPtr<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_.root(), area.x, area.y, area.width, area.height, ~0u),
        &raw));
    XcbError error(raw);
    if (!image) return make_error(with(kReadText, reply_error_text(error, c)));
    const auto taken = steady_clock::now();
    if (static_cast<size_t>(xcb_get_image_data_length(image.get())) < size_t{area.width} * area.height * 4) {
      return make_error(with(kReadText, "short image"));
    }
    auto frame = frame_from(xcb_get_image_data(image.get()), area);
    frame.age = steady_clock::now() - taken;
    return std::optional<CapturedFrame>(std::move(frame));
  }

  Connection connection_;
  std::string device_;
  std::uint16_t width_;
  std::uint16_t height_;
  std::unique_ptr<SharedSegment> segment_;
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
  XcbError error(xcb_request_check(
      c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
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
