#pragma once
// From captured pixels to the image that is encoded: BGRX to RGB, then a triangle-filter
// reduction so that the longer side is at most a given length.
#include <cstdint>
#include <span>
#include <utility>

#include "capture/encode/rgb_image.hpp"

namespace ostrel::capture {

inline constexpr std::uint32_t kLongestSide = 1280;

// Source rows are row_pitch bytes apart; the fourth byte of each pixel and the bytes after
// 4 × width in each row are ignored. The source holds at least (height − 1) × row_pitch + 4 × width
// bytes.
RgbImage bgra_to_rgb(std::span<const std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                     std::uint32_t row_pitch);

// The size after scaling so that the longer side is exactly longest_side (unchanged when it is not
// longer already); halves round away from zero and no side becomes 0.
std::pair<std::uint32_t, std::uint32_t> scaled_size(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t longest_side);

// A copy when the longer side already fits; otherwise a separable triangle (tent) filter, widened
// by the reduction ratio, vertical pass first, single-precision intermediates.
RgbImage downscale_to_fit(const RgbImage& image, std::uint32_t longest_side);

// The resampling step on its own, for any target size of at least 1 × 1.
RgbImage resample_triangle(const RgbImage& image, std::uint32_t new_width, std::uint32_t new_height);

}  // namespace ostrel::capture
