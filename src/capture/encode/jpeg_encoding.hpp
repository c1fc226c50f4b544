#pragma once
// JPEG encoding within the size limit of one frame.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "capture/encode/rgb_image.hpp"
#include "common/result.hpp"

namespace ostrel::capture {

inline constexpr std::size_t kMaxJpegBytes = 262'144;
inline constexpr int kJpegQualities[] = {70, 60, 50};

// One encoding at one quality (1–100). The error is the encoder's own message.
class JpegEncoder {
 public:
  virtual ~JpegEncoder() = default;
  virtual Result<std::vector<std::uint8_t>> encode(const RgbImage& image, int quality) = 0;
};

// libjpeg-turbo with its defaults besides the quality. One instance per thread.
std::unique_ptr<JpegEncoder> make_turbojpeg_encoder();

// The first quality, in the given order, whose result fits in kMaxJpegBytes. Errors are the
// user-facing texts "jpeg エンコードに失敗: …" and "上限 256 KB に収まりません（最小品質でも … KB）".
Result<std::vector<std::uint8_t>> encode_jpeg_within_limit(const RgbImage& image, std::span<const int> qualities,
                                                           JpegEncoder& encoder);

}  // namespace ostrel::capture
