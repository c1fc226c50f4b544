#pragma once
// The opener's URL scope: "*" patterns over a normalised address.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::shell {

// Glob match where "*" stands for any run of characters, "/" included.
bool glob_match(std::string_view pattern, std::string_view text);

// An absolute address in a form that patterns can be matched against safely: scheme and host
// lower-cased, no user info, no white space, control characters or backslashes, and no "." or
// ".." path segment (plain or percent-encoded) that a browser would fold into another path.
// nullopt when the address cannot be admitted at all.
std::optional<std::string> normalize_url(std::string_view url);

struct UrlScope {
  std::vector<std::string> allow;  // patterns
  std::vector<std::string> deny;

  // Admitted when some allow pattern matches and no deny pattern does.
  bool admits(std::string_view url) const;
};

}  // namespace ostrel::shell
