/*
 * Decides whether command-line text is a URL of one of the configured schemes, and keeps the
 * latest such link for the page. is_deep_link trims blanks and checks the scheme's syntax and
 * membership without case. For a "//" form it also checks the authority's host and port. The
 * plug-in stores the accepted link, with its scheme lower-cased, in a guarded slot on setup and on
 * later starts, and announces it only for later starts.
 */
#include "shell/deep_link.hpp"

#include <cctype>

namespace ostrel::shell {
namespace {

// Bytes 0x00 to 0x20 count as blanks; the unsigned cast keeps bytes above 0x7f, which are negative
// as char, out of this set.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_c0_or_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_c0_or_space(s.back())) s.remove_suffix(1);
  return s;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool is_forbidden_host_char(char c) {
  static constexpr std::string_view kForbidden = " #/:<>?@[\\]^|%";
  return is_c0_or_space(c) || c == 0x7f || kForbidden.find(c) != std::string_view::npos;
}

// "//" authority of a URL whose scheme is not one of the web's special ones.
bool authority_is_valid(std::string_view rest) {
  // The authority ends at the first '/', '?' or '#', and anything up to the last '@' is dropped:
  // "u@h:80/p" leaves host "h" and port "80".
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // A bracketed host such as "[::1]:8080" keeps its brackets and skips the character check below;
  // after ']' only ':' and a port may follow.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (host.empty()) return false;  // a port without a host
  }
  if (host.empty() || host.front() != '[') {
    for (char c : host) {
      // '%' is in the forbidden set but allowed here, so percent-escapes in a host pass.
      if (c != '%' && is_forbidden_host_char(c)) return false;
    }
  }
  // An empty port passes with value 0; more than five digits is refused before summing, so value
  // cannot overflow, while "65536" fails the range check.
  if (port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

}  // namespace

bool is_deep_link(std::string_view text, const std::vector<std::string>& schemes) {
  text = trim(text);
  auto colon = text.find(':');
  // The scheme is everything before the first ':'; text without one, or starting with one, is not
  // a URL.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  bool known = false;
  for (const auto& s : schemes) known = known || equal_ignoring_case(scheme, s);
  if (!known) return false;
  std::string_view rest = text.substr(colon + 1);
  // Only the "//" form has its authority checked; "app:path" passes once the scheme is known.
  if (rest.substr(0, 2) == "//") return authority_is_valid(rest.substr(2));
  return true;
}

std::optional<std::string> deep_link_from_arguments(const std::vector<std::string>& args,
                                                    const std::vector<std::string>& schemes) {
  // args[0] is the program's path, so exactly one argument must follow it.
  if (args.size() != 2 || !is_deep_link(args[1], schemes)) return std::nullopt;
  // The page compares the scheme as URL parsing gives it: in lower case.
  std::string link(trim(args[1]));
  // is_deep_link found a ':' in the trimmed text, so colon is in range and only the scheme is
  // lowered.
  const auto colon = link.find(':');
  for (std::size_t i = 0; i < colon; ++i)
    link[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(link[i])));
  return link;
}

Status DeepLinkPlugin::setup(App& app) {
  // Schemes given to the constructor take precedence over the configuration.
  if (schemes_.empty()) schemes_ = app.config().deep_link().schemes;
  if (auto link = deep_link_from_arguments(app.arguments(), schemes_)) {
    if (auto current = current_.lock()) **current = std::move(link);
  }
  return ok_status();
}

void DeepLinkPlugin::handle_cli_arguments(AppHandle& app, const std::vector<std::string>& args) {
  auto link = deep_link_from_arguments(args, schemes_);
  if (!link) return;
  // The event is emitted even when the slot could not be locked.
  if (auto current = current_.lock()) **current = *link;
  app.emit_event(kDeepLinkNewUrlEvent, Json::array({*link}));
}

std::optional<std::string> DeepLinkPlugin::current() {
  auto current = current_.lock();
  return current ? **current : std::nullopt;
}

}  // namespace ostrel::shell
