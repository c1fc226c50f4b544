#include "capture/encode/frame_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ostrel::capture {
namespace {

// The taps of every output coordinate along one axis: where they start in the source, how many
// there are, and their weights (normalised to a sum of 1), stored at stride `max_taps`.
struct AxisTaps {
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;
  std::uint32_t max_taps = 0;   // stride of `weights`
  std::uint32_t used_taps = 0;  // the largest `count`
};

float triangle(float x) {
  x = std::fabs(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

AxisTaps compute_taps(std::uint32_t in_size, std::uint32_t out_size) {
  AxisTaps taps;
  const float ratio = static_cast<float>(in_size) / static_cast<float>(out_size);
  const float sratio = std::max(ratio, 1.0f);
  const float support = 1.0f * sratio;
  taps.max_taps = static_cast<std::uint32_t>(std::ceil(support)) * 2 + 2;
  taps.start.resize(out_size);
  taps.count.resize(out_size);
  taps.weights.assign(static_cast<size_t>(out_size) * taps.max_taps, 0.0f);
  for (std::uint32_t out = 0; out < out_size; ++out) {
    const float center = (static_cast<float>(out) + 0.5f) * ratio;
    const auto left = static_cast<std::int64_t>(std::clamp<double>(std::floor(center - support), 0, in_size - 1.0));
    const auto right = static_cast<std::int64_t>(
        std::clamp<double>(std::ceil(center + support), static_cast<double>(left + 1), static_cast<double>(in_size)));
    const float origin = center - 0.5f;
    float* w = &taps.weights[static_cast<size_t>(out) * taps.max_taps];
    float sum = 0.0f;
    std::uint32_t n = 0;
    for (std::int64_t i = left; i < right && n < taps.max_taps; ++i, ++n) {
      w[n] = triangle((static_cast<float>(i) - origin) / sratio);
      sum += w[n];
    }
    if (sum != 0.0f) {
      for (std::uint32_t k = 0; k < n; ++k) w[k] /= sum;
    }
    taps.start[out] = static_cast<std::uint32_t>(left);
    taps.count[out] = n;
    taps.used_taps = std::max(taps.used_taps, n);
  }
  return taps;
}

// Four floats: one pixel's red, green and blue and one lane that is ignored, so that each tap of
// the horizontal pass is a single vector multiply-add.
using Lanes = float __attribute__((vector_size(16)));

Lanes load_lanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The hot loops get an AVX2 twin on x86-64, picked at load time by the CPU's abilities.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define OSTREL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OSTREL_VECTOR_CLONES
#endif

// The vertical pass's steps: the first weighted source row sets the line, the others add to it.
OSTREL_VECTOR_CLONES
void start_row(float* acc, const std::uint8_t* src, size_t n, float weight) {
  for (size_t i = 0; i < n; ++i) acc[i] = weight * static_cast<float>(src[i]);
}

OSTREL_VECTOR_CLONES
void accumulate_row(float* acc, const std::uint8_t* src, size_t n, float weight) {
  for (size_t i = 0; i < n; ++i) acc[i] += weight * static_cast<float>(src[i]);
}

// The horizontal pass over one line of RGB floats. Every output pixel runs through the same
// number of taps (weights past its own taps are zero), and the line carries slack for them.
OSTREL_VECTOR_CLONES
void reduce_row(const float* line, const AxisTaps& cols, std::uint8_t* dst, std::uint32_t new_width) {
  using Ints = std::int32_t __attribute__((vector_size(16)));
  const std::uint32_t taps = cols.used_taps;
  for (std::uint32_t ox = 0; ox < new_width; ++ox, dst += 3) {
    const float* wx = &cols.weights[size_t{ox} * cols.max_taps];
    const float* p = line + size_t{cols.start[ox]} * 3;
    Lanes acc = {0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t k = 0; k < taps; ++k, p += 3) acc += wx[k] * load_lanes(p);
    // Limited to 0–255, then rounded to the nearest (halves up: values are not negative).
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes top = {255.0f, 255.0f, 255.0f, 255.0f};
    acc = acc < zero ? zero : acc;
    acc = acc > top ? top : acc;
    const Ints channels = __builtin_convertvector(acc + 0.5f, Ints);
    dst[0] = static_cast<std::uint8_t>(channels[0]);
    dst[1] = static_cast<std::uint8_t>(channels[1]);
    dst[2] = static_cast<std::uint8_t>(channels[2]);
  }
}

}  // namespace

RgbImage bgra_to_rgb(std::span<const std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                     std::uint32_t row_pitch) {
  RgbImage out{width, height, std::vector<std::uint8_t>(size_t{3} * width * height)};
  std::uint8_t* dst = out.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = bgra.data() + size_t{y} * row_pitch;
    for (std::uint32_t x = 0; x < width; ++x, src += 4, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return out;
}

std::pair<std::uint32_t, std::uint32_t> scaled_size(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t longest_side) {
  const std::uint32_t longer = std::max(width, height);
  if (longer <= longest_side) return {width, height};
  const double scale = static_cast<double>(longest_side) / static_cast<double>(longer);
  auto side = [&](std::uint32_t v) {
    const double scaled = std::round(static_cast<double>(v) * scale);  // halves away from zero
    const double limited = std::clamp(scaled, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(limited), 1);
  };
  return {side(width), side(height)};
}

RgbImage downscale_to_fit(const RgbImage& image, std::uint32_t longest_side) {
  if (std::max(image.width, image.height) <= longest_side) return image;
  const auto [w, h] = scaled_size(image.width, image.height, longest_side);
  return resample_triangle(image, w, h);
}

RgbImage resample_triangle(const RgbImage& image, std::uint32_t new_width, std::uint32_t new_height) {
  RgbImage out{new_width, new_height, std::vector<std::uint8_t>(size_t{3} * new_width * new_height)};
  if (image.width == 0 || image.height == 0 || new_width == 0 || new_height == 0) return out;

  const AxisTaps rows = compute_taps(image.height, new_height);
  const AxisTaps cols = compute_taps(image.width, new_width);
  const size_t in_stride = size_t{3} * image.width;
  // One output row at a time: the vertical pass fills a line of floats at the source width, the
  // horizontal pass reduces it. Same result as two whole passes, without a frame-sized buffer.
  // Slack for the horizontal pass: it loads whole 4-lane groups and runs every pixel through the
  // same number of taps (the extra ones weigh zero).
  std::vector<float> line(in_stride + size_t{3} * cols.used_taps + 1, 0.0f);
  for (std::uint32_t oy = 0; oy < new_height; ++oy) {
    const float* wy = &rows.weights[size_t{oy} * rows.max_taps];
    const std::uint8_t* src = image.pixels.data() + size_t{rows.start[oy]} * in_stride;
    // Every output row has at least one tap.
    start_row(line.data(), src, in_stride, wy[0]);
    for (std::uint32_t k = 1; k < rows.count[oy]; ++k) {
      accumulate_row(line.data(), src + size_t{k} * in_stride, in_stride, wy[k]);
    }
    reduce_row(line.data(), cols, out.pixels.data() + size_t{oy} * 3 * new_width, new_width);
  }
  return out;
}

}  // namespace ostrel::capture
