/*
 * Decides whether an update address may be used. parse splits the address into a lower-cased
 * scheme and host, refusing control characters, spaces, backslashes, user information, invalid
 * ports and hosts outside a host name or bracketed IPv6 character set. check_update_url then
 * admits https for any host and http only for the three loopback spellings; every other case,
 * including a parse failure, is refused.
 */
#include "update/update_url.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace ostrel::update {
namespace {

constexpr std::array<std::string_view, 3> kLoopbackHosts = {"127.0.0.1", "localhost", "[::1]"};
constexpr std::size_t kMaxPortDigits = 5;
constexpr long kMaxPort = 65535;

struct Address {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 literal keeps its brackets
};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_host_name(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_';
  });
}

// Checks only brackets and characters, not the address's structure; "[::]" is the shortest
// accepted form.
bool is_ipv6_literal(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const auto inner = host.substr(1, host.size() - 2);
  return std::all_of(inner.begin(), inner.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; });
}

bool is_port(std::string_view port) {
  // At most five digits keeps stol in range; "65536" passes the digit test but fails the limit,
  // and an empty port after a colon is refused.
  if (port.empty() || port.size() > kMaxPortDigits) return false;
  if (!std::all_of(port.begin(), port.end(), is_digit)) return false;
  return std::stol(std::string(port)) <= kMaxPort;
}

std::string must_use_https(std::string_view url) { return "update addresses must use https: " + std::string(url); }

// scheme "://" authority [path]; the authority ends at the first '/', '?' or '#'.
Result<Address> parse(std::string_view url) {
  // The cast keeps bytes above 0x7f from counting as control characters here; in a host they fail
  // the character check later.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f || c == '\\'; })) {
    return make_error(must_use_https(url));
  }
  const auto colon = url.find("://");
  // A missing "://" or an empty scheme, as in "://host", is refused.
  if (colon == std::string_view::npos || colon == 0) return make_error(must_use_https(url));
  Address address{lower(url.substr(0, colon)), {}};
  const auto rest = url.substr(colon + 3);
  // Without '/', '?' or '#' the whole rest is the authority; an '@' later in the path is allowed.
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) {
    return make_error("update addresses must not hold a user name or password");
  }
  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return make_error(must_use_https(url));
    host = authority.substr(0, close + 1);
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return make_error(must_use_https(url));
      has_port = true;
      port = after.substr(1);
    }
  } else if (const auto at = authority.find(':'); at != std::string_view::npos) {
    host = authority.substr(0, at);
    has_port = true;
    port = authority.substr(at + 1);
  }
  if ((has_port && !is_port(port)) || !(is_host_name(host) || is_ipv6_literal(host))) {
    return make_error(must_use_https(url));
  }
  address.host = lower(host);
  return address;
}

}  // namespace

Status check_update_url(std::string_view url) {
  auto address = parse(url);
  if (!address) return make_error(address.error());
  if (address->scheme == "https") return ok_status();
  const bool loopback = std::find(kLoopbackHosts.begin(), kLoopbackHosts.end(), address->host) != kLoopbackHosts.end();
  if (address->scheme == "http" && loopback) return ok_status();
  return make_error(must_use_https(url));
}

}  // namespace ostrel::update
