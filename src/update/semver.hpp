#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) and their precedence; build data is ignored.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::update {

struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty: a release
};

// A leading "v" is accepted, as release tags often carry one.
std::optional<SemVer> parse_semver(std::string_view text);

std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace ostrel::update
