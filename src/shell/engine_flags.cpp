/*
 * Appends one flag to a white-space separated flag string unless a whole word already equals it. A
 * space is added first only when the string is non-empty and does not already end in white space.
 */
#include "shell/engine_flags.hpp"

namespace ostrel::shell {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool has_word(std::string_view text, std::string_view word) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Whole words only: "--foo=1" does not match "--foo".
    if (text.substr(start, i - start) == word) return true;
  }
  return false;
}

}  // namespace

std::string with_engine_flag(std::string_view flags, std::string_view flag) {
  std::string out(flags);
  if (has_word(flags, flag)) return out;
  if (!out.empty() && !is_space(out.back())) out += ' ';
  out.append(flag);
  return out;
}

}  // namespace ostrel::shell
