#pragma once
#include <cstdint>
#include <vector>

namespace ostrel::capture {

// Packed RGB, 8 bits per channel, rows from the top without gaps.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // 3 × width × height bytes
};

}  // namespace ostrel::capture
