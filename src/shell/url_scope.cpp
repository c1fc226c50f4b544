/*
 * Decides whether an address falls inside a URL scope. normalize_url either rewrites the address
 * into one form or rejects it, glob_match tests that form against each pattern, and
 * UrlScope::admits combines the allow and deny lists.
 */
#include "shell/url_scope.hpp"

#include <algorithm>
#include <cctype>

#include "common/lowercase.hpp"

namespace ostrel::shell {
namespace {

// "." or ".." once "%2e" (either case) is read as ".".
bool is_dot_segment(std::string_view segment) {
  // Only %2e is decoded, so "%2E%2e" becomes ".." and is caught, while other escapes stay as
  // written.
  std::string plain;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && segment.size() - i >= 3 && lowercase(segment.substr(i + 1, 2)) == "2e") {
      plain += '.';
      i += 2;
    } else {
      plain += segment[i];
    }
  }
  return plain == "." || plain == "..";
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with backtracking to the last star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch, the last star takes one more character and matching resumes after it. For
      // example, "a*c" against "abbc" retries at t=2, then t=3, where 'c' matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match an empty rest, so "a*" matches "a".
  return p == pattern.size();
}

std::optional<std::string> normalize_url(std::string_view url) {
  if (url.empty()) return std::nullopt;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) || !std::ranges::all_of(scheme, [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      })) {
    return std::nullopt;
  }
  auto rest = url.substr(colon + 1);
  std::string out = lowercase(scheme) + ":";
  if (!rest.starts_with("//")) {
    // Opaque addresses ("mailto:...") are matched as they are.
    out.append(rest);
    return out;
  }
  rest.remove_prefix(2);
  const auto authority_end = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, authority_end);
  // An address with user info is refused outright rather than stripped, so no part before '@' can
  // meet a host pattern.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  out += "//" + lowercase(authority);
  auto tail = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  const auto path = tail.substr(0, tail.find_first_of("?#"));
  std::size_t start = 0;
  // start always points at a '/'; for example "/a/%2E%2E/b" yields "a", then "%2E%2E", which
  // refuses the address.
  while (start < path.size()) {
    const auto next = path.find('/', start + 1);
    const auto segment =
        path.substr(start + 1, next == std::string_view::npos ? std::string_view::npos : next - start - 1);
    if (is_dot_segment(segment)) return std::nullopt;
    if (next == std::string_view::npos) break;
    start = next;
  }
  // "https://host" and "https://host/" are the same page.
  if (tail.empty() || tail.front() != '/') out += '/';
  out.append(tail);
  return out;
}

bool UrlScope::admits(std::string_view url) const {
  const auto normal = normalize_url(url);
  // An address that cannot be normalised is refused even when an allow pattern is "*".
  if (!normal) return false;
  const auto matches = [&](const std::string& pattern) { return glob_match(pattern, *normal); };
  return std::ranges::any_of(allow, matches) && std::ranges::none_of(deny, matches);
}

}  // namespace ostrel::shell
