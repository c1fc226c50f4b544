/*
 * Maps a served path to its content type using the extension of its last segment. The extension is
 * compared, lower-cased, against a fixed table, and anything else gets a byte-stream type.
 */
#include "shell/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace ostrel::shell {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},    {"htm", "text/html"},         {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},      {"json", "application/json"}, {"map", "application/json"},  {"png", "image/png"},
      {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},         {"webp", "image/webp"},
      {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},      {"wasm", "application/wasm"}, {"woff2", "font/woff2"},
      {"woff", "font/woff"},    {"txt", "text/plain"},        {"wav", "audio/wav"},         {"mp3", "audio/mpeg"},
      {"frag", "text/plain"},   {"vert", "text/plain"},
  }};
  // rfind returns npos when there is no slash, and npos + 1 wraps to 0, so a bare name is taken
  // whole.
  std::string_view name = path.substr(path.rfind('/') + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Only the text after the last dot counts. "dir/App.JS" gives "js" and text/javascript,
  // "a.tar.gz" gives "gz" and the fallback, and a trailing dot gives an empty extension that
  // matches nothing.
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [key, type] : kTypes) {
    if (ext == key) return type;
  }
  // Model files (.moc3 and friends) and anything else the page reads as bytes.
  return "application/octet-stream";
}

}  // namespace ostrel::shell
