#include "capture/encode/frame_scaling.hpp"

#include <algorithm>
#include <cmath>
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
  std::uint32_t max_taps = 0;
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
  }
  return taps;
}

std::uint8_t to_channel(float v) {
  v = std::clamp(v, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(v + 0.5f);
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
  std::vector<float> line(in_stride);
  for (std::uint32_t oy = 0; oy < new_height; ++oy) {
    std::fill(line.begin(), line.end(), 0.0f);
    const float* wy = &rows.weights[size_t{oy} * rows.max_taps];
    for (std::uint32_t k = 0; k < rows.count[oy]; ++k) {
      const float weight = wy[k];
      const std::uint8_t* src = image.pixels.data() + size_t{rows.start[oy] + k} * in_stride;
      float* acc = line.data();
      for (size_t i = 0; i < in_stride; ++i) acc[i] += weight * static_cast<float>(src[i]);
    }

    std::uint8_t* dst = out.pixels.data() + size_t{oy} * 3 * new_width;
    for (std::uint32_t ox = 0; ox < new_width; ++ox, dst += 3) {
      const float* wx = &cols.weights[size_t{ox} * cols.max_taps];
      const float* p = line.data() + size_t{cols.start[ox]} * 3;
      float r = 0.0f;
      float g = 0.0f;
      float b = 0.0f;
      for (std::uint32_t k = 0; k < cols.count[ox]; ++k, p += 3) {
        r += wx[k] * p[0];
        g += wx[k] * p[1];
        b += wx[k] * p[2];
      }
      dst[0] = to_channel(r);
      dst[1] = to_channel(g);
      dst[2] = to_channel(b);
    }
  }
  return out;
}

}  // namespace ostrel::capture
