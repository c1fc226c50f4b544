#include "capture/encode/jpeg_encoding.hpp"

#include <fmt/format.h>
#include <turbojpeg.h>

namespace ostrel::capture {
namespace {

struct TjHandleDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleDeleter>;

struct TjBufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjBufferDeleter>;

class TurboJpegEncoder final : public JpegEncoder {
 public:
  Result<std::vector<std::uint8_t>> encode(const RgbImage& image, int quality) override {
    if (!handle_) {
      handle_.reset(tjInitCompress());
      if (!handle_) return make_error(tjGetErrorStr2(nullptr));
    }
    // Room for a frame that fits; the library grows the buffer itself when a result is larger,
    // which is why it must not be told that the buffer cannot be reallocated.
    TjBuffer reserved(tjAlloc(static_cast<int>(kMaxJpegBytes)));
    if (!reserved) return make_error("cannot allocate the output buffer");
    unsigned char* out = reserved.get();
    unsigned long size = kMaxJpegBytes;
    const int rc = tjCompress2(handle_.get(), image.pixels.data(), static_cast<int>(image.width), 0,
                               static_cast<int>(image.height), TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
    // When it grows the buffer, libjpeg-turbo 2.1 hands back a new one and leaves ours to us.
    TjBuffer grown(out != reserved.get() ? out : nullptr);
    if (rc != 0) return make_error(tjGetErrorStr2(handle_.get()));
    return std::vector<std::uint8_t>(out, out + size);
  }

 private:
  TjHandle handle_;
};

}  // namespace

std::unique_ptr<JpegEncoder> make_turbojpeg_encoder() { return std::make_unique<TurboJpegEncoder>(); }

Result<std::vector<std::uint8_t>> encode_jpeg_within_limit(const RgbImage& image, std::span<const int> qualities,
                                                           JpegEncoder& encoder) {
  std::size_t last_size = 0;
  for (int quality : qualities) {
    auto jpeg = encoder.encode(image, quality);
    if (!jpeg) return make_error(fmt::format("jpeg エンコードに失敗: {}", jpeg.error()));
    if (jpeg->size() <= kMaxJpegBytes) return std::move(*jpeg);
    last_size = jpeg->size();
  }
  return make_error(
      fmt::format("上限 {} KB に収まりません（最小品質でも {} KB）", kMaxJpegBytes / 1024, last_size / 1024));
}

}  // namespace ostrel::capture
