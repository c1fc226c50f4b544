#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace ostrel {

// Byte-wise lower case, for schemes, host names and other ASCII protocol text.
inline std::string lowercase(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace ostrel
