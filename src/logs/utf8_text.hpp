#pragma once
// UTF-8 helpers for texts that come from outside the host (log files on disk, page messages).
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::logs {

// The bytes as UTF-8 text: every maximal ill-formed subsequence becomes one U+FFFD, so a
// multi-byte character cut at a read limit shows as a single replacement character.
std::string to_valid_utf8(std::string_view bytes);

// The first max_code_points code points of the text, cut on a character boundary. A byte that
// does not continue a sequence starts a new code point, so ill-formed input never splits further.
std::string_view first_code_points(std::string_view text, std::size_t max_code_points);

}  // namespace ostrel::logs
