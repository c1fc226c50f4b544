// Conversion, reduction and the quality ladder of frame encoding.
#include <gtest/gtest.h>

#include <deque>

#include "capture/encode/frame_scaling.hpp"
#include "capture/encode/jpeg_encoding.hpp"

namespace ostrel::capture {
namespace {

// The longer side comes down to kLongestSide, and the other side is scaled in proportion, rounded
// half away from zero and never below 1. Sizes already within the limit stay unchanged. For 3440 ×
// 1440, 1440 × 1280 / 3440 = 535.8 gives 536.
TEST(FrameScaling, SizesAfterScaling) {
  struct Case {
    std::uint32_t w, h, expected_w, expected_h;
  };
  const Case cases[] = {
      {1280, 720, 1280, 720},
      {1920, 1080, 1280, 720},
      {1366, 768, 1280, 720},  // 719.65 rounds up
      {3440, 1440, 1280, 536},
      {1080, 1920, 720, 1280},
      {1281, 1, 1280, 1},
      {10000, 1, 1280, 1},      // 0.128 is raised to 1
      {2560, 1001, 1280, 501},  // 500.5 rounds away from zero
      {1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    // Names the size in any failure message, since the loop would otherwise hide which case
    // failed.
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(scaled_size(c.w, c.h, kLongestSide), std::make_pair(c.expected_w, c.expected_h));
  }
}

TEST(FrameScaling, BgraToRgbIgnoresAlphaAndRowPadding) {
  // Two pixels per row, rows padded to 12 bytes.
  const std::vector<std::uint8_t> padded = {10, 20, 30, 99, 1, 2, 3,  0,  0xEE, 0xEE, 0xEE, 0xEE,
                                            4,  5,  6,  7,  8, 9, 10, 11, 0xEE, 0xEE, 0xEE, 0xEE};
  // Each row is read at a stride of row_pitch. Only width × 4 bytes of it are used, with blue and
  // red swapped and the fourth byte dropped, so neither the 0xEE padding nor the alpha values
  // reach the output.
  const auto rgb = bgra_to_rgb(padded, 2, 2, 12);
  EXPECT_EQ(rgb.pixels, (std::vector<std::uint8_t>{30, 20, 10, 3, 2, 1, 6, 5, 4, 10, 9, 8}));
  const std::vector<std::uint8_t> tight = {10, 20, 30, 0, 1, 2, 3, 0, 4, 5, 6, 0, 8, 9, 10, 0};
  // Unpadded input with different fourth bytes gives the same result, so only the first three
  // bytes of each pixel matter.
  EXPECT_EQ(bgra_to_rgb(tight, 2, 2, 8).pixels, rgb.pixels);
}

TEST(FrameScaling, TriangleFilterHandComputed) {
  // 4 × 1 to 2 × 1: the kernel widens to radius 2, giving weights 3/7, 3/7, 1/7 and 1/7, 3/7, 3/7.
  RgbImage row{4, 1, {0, 0, 0, 70, 7, 255, 140, 14, 255, 210, 21, 255}};
  // Tracing the red channel: 0·3/7 + 70·3/7 + 140·1/7 = 50, and 70·1/7 + 140·3/7 + 210·3/7 = 160.
  // Blue is 255·4/7 ≈ 145.7, rounded to 146, then 255·7/7 = 255.
  const auto out = downscale_to_fit(row, 2);
  ASSERT_EQ(out.width, 2u);
  ASSERT_EQ(out.height, 1u);
  EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{50, 5, 146, 160, 16, 255}));
  // The same along the vertical axis.
  RgbImage column{1, 4, row.pixels};
  // A 1 × 4 column with the same bytes gives the same result, so both axes use the same filter.
  EXPECT_EQ(downscale_to_fit(column, 2).pixels, out.pixels);
  // Fitting images are copied untouched.
  EXPECT_EQ(downscale_to_fit(row, 4).pixels, row.pixels);
}

TEST(FrameScaling, UniformImageStaysUniform) {
  // A flat image stays flat only if each output pixel's weights add up to one and rounding does
  // not drift, including at the edges.
  RgbImage image{1920, 1080, {}};
  for (int i = 0; i < 1920 * 1080; ++i) image.pixels.insert(image.pixels.end(), {200, 100, 7});
  const auto out = downscale_to_fit(image, kLongestSide);
  ASSERT_EQ(out.pixels.size(), size_t{3} * 1280 * 720);
  for (size_t i = 0; i < out.pixels.size(); i += 3) {
    ASSERT_EQ(out.pixels[i], 200);
    ASSERT_EQ(out.pixels[i + 1], 100);
    ASSERT_EQ(out.pixels[i + 2], 7);
  }
}

// Gives results of scripted sizes and records the qualities asked for.
class ScriptedEncoder : public JpegEncoder {
 public:
  // Handed out one per encode call, front first, so each case scripts one result for every quality
  // it expects to be tried.
  std::deque<Result<size_t>> sizes;
  std::vector<int> qualities;
  Result<std::vector<std::uint8_t>> encode(const RgbImage&, int quality) override {
    qualities.push_back(quality);
    auto next = sizes.front();
    sizes.pop_front();
    if (!next) return make_error(next.error());
    // Stands in for JPEG output with that many filler bytes, so only the size matters to
    // encode_jpeg_within_limit.
    return std::vector<std::uint8_t>(*next, 0xAB);
  }
};

TEST(JpegWithinLimit, QualityLadder) {
  const RgbImage image{1, 1, {0, 0, 0}};
  struct Case {
    const char* name;
    std::vector<Result<size_t>> sizes;
    std::vector<int> expected_qualities;
    std::optional<size_t> expected_size;
    const char* expected_error;
  };
  // Qualities are tried in order 70, 60, 50, stopping at the first result of at most 262,144
  // bytes. When all three are too large, the error gives the lowest quality's size in KB,
  // truncated: 300,000 / 1024 ≈ 292.97 shows as 292. An encoder error stops the ladder at once.
  const Case cases[] = {
      {"fits at 70", {size_t{1000}}, {70}, 1000, nullptr},
      {"exactly the limit", {size_t{262'144}}, {70}, 262'144, nullptr},
      {"one byte over, then fits", {size_t{262'145}, size_t{200'000}}, {70, 60}, 200'000, nullptr},
      {"fits only at 50", {size_t{400'000}, size_t{300'000}, size_t{262'144}}, {70, 60, 50}, 262'144, nullptr},
      {"all too large",
       {size_t{400'000}, size_t{350'000}, size_t{300'000}},
       {70, 60, 50},
       std::nullopt,
       "上限 256 KB に収まりません（最小品質でも 292 KB）"},
      {"encoder error", {Result<size_t>(make_error("boom"))}, {70}, std::nullopt, "jpeg エンコードに失敗: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEncoder encoder;
    encoder.sizes.assign(c.sizes.begin(), c.sizes.end());
    auto out = encode_jpeg_within_limit(image, kJpegQualities, encoder);
    EXPECT_EQ(encoder.qualities, c.expected_qualities);
    if (c.expected_size) {
      ASSERT_TRUE(out.ok()) << out.error();
      EXPECT_EQ(out->size(), *c.expected_size);
    } else {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error(), c.expected_error);
    }
  }
}

TEST(JpegWithinLimit, TurboJpegProducesAJpeg) {
  RgbImage image{64, 32, std::vector<std::uint8_t>(64 * 32 * 3, 128)};
  auto encoder = make_turbojpeg_encoder();
  auto jpeg = encode_jpeg_within_limit(image, kJpegQualities, *encoder);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  ASSERT_GT(jpeg->size(), 4u);
  // A JPEG begins with the bytes 0xFF 0xD8.
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  // A result larger than the reserved buffer (noise does not compress) is grown, not cut off.
  RgbImage noise{1280, 720, {}};
  // A fixed-seed linear congruential generator makes the same noise on every run.
  std::uint32_t x = 12345;
  for (size_t i = 0; i < size_t{1280} * 720 * 3; ++i)
    noise.pixels.push_back(static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16));
  // Quality 95 is asked for directly, outside the ladder, so the result may exceed kMaxJpegBytes.
  auto large = encoder->encode(noise, 95);
  ASSERT_TRUE(large.ok()) << large.error();
  EXPECT_GT(large->size(), kMaxJpegBytes);
  // A JPEG ends with 0xFF 0xD9, so these two bytes show the output was not cut short.
  EXPECT_EQ((*large)[large->size() - 2], 0xFF);
  EXPECT_EQ((*large)[large->size() - 1], 0xD9);
}

}  // namespace
}  // namespace ostrel::capture
