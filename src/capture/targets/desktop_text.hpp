#pragma once
// Texts from the desktop arrive in various encodings and lengths; these make them valid UTF-8 and
// cut them the way the target list expects.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::capture {

// Valid UTF-8: every ill-formed sequence becomes U+FFFD.
std::string repair_utf8(std::string_view bytes);

// ISO 8859-1 (the encoding of STRING properties) to UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// Keeps the first max_units UTF-16 code units of valid UTF-8 text; a character whose surrogate
// pair the cut splits leaves U+FFFD at the end.
std::string cut_to_utf16_units(std::string_view utf8, std::size_t max_units);

}  // namespace ostrel::capture
