/*
 * Repairs and cuts UTF-8: classify gives each lead byte its continuation count and the allowed
 * range of its first continuation byte, to_valid_utf8 checks each sequence against that, and
 * first_code_points counts characters by skipping continuation bytes.
 */
#include "logs/utf8_text.hpp"

namespace ostrel::logs {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many continuation bytes follow a lead byte, with the allowed range of the first one
// (which excludes overlong forms, surrogates and code points past U+10FFFF).
struct Lead {
  int continuation = -1;  // -1: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead classify(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    const Lead lead = classify(byte);
    if (lead.continuation < 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    int taken = 0;
    unsigned char low = lead.low;
    unsigned char high = lead.high;
    // Only the first continuation byte uses the lead's narrowed range; later ones take 0x80-0xBF.
    // Example: E0 9F stops at once, since 9F is below A0, so E0 alone becomes one U+FFFD.
    while (taken < lead.continuation && end < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[end]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++end;
      ++taken;
    }
    if (taken == lead.continuation) {
      out.append(bytes.substr(i, end - i));
    } else {
      out.append(kReplacement);
    }
    // Resuming at end, not past the full expected length, lets the byte that broke a sequence be
    // judged on its own; in E0 9F, the 9F is then replaced separately.
    i = end;
  }
  return out;
}

std::string_view first_code_points(std::string_view text, std::size_t max_code_points) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
    // Stops at the first non-continuation byte past the limit, so the continuation bytes of the
    // last counted character stay in.
    if (count == max_code_points) return text.substr(0, i);
    ++count;
  }
  return text;
}

}  // namespace ostrel::logs
