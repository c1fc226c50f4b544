/*
 * Turns the build's deployment settings into placeholder values and fills "{{NAME}}" placeholders
 * in configuration text. origin_of is the single parser: host_of trims its result to the
 * authority, and domain_of applies the same character rule to a bare name. deployment_placeholders
 * runs each setting through these and stops at the first invalid one, with an error that names the
 * setting. An empty setting yields empty values, which fill_placeholders turns into a left-out
 * entry.
 */
#include "shell/config_values.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "common/lowercase.hpp"
#include "deployment.hpp"
#include "shell_config_data.hpp"

namespace ostrel::shell {
namespace {

// Host names, IPv4/IPv6 literals and a port: nothing that could break out of a policy source or
// a URL pattern.
bool is_authority(std::string_view text) {
  if (text.empty()) return false;
  // Only letters, digits and . - : [ ] pass. '@' is refused, so user info never gets through, and
  // so are spaces, quotes and slashes.
  return std::ranges::all_of(text, [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

}  // namespace

Result<std::optional<std::string>> fill_placeholders(std::string_view text, const Placeholders& values) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto open = text.find("{{", pos);
    if (open == std::string_view::npos) break;
    const auto close = text.find("}}", open + 2);
    if (close == std::string_view::npos) return make_error("unclosed placeholder in \"" + std::string(text) + "\"");
    const auto name = text.substr(open + 2, close - open - 2);
    const auto it = values.find(name);
    if (it == values.end()) return make_error("unknown placeholder {{" + std::string(name) + "}}");
    if (it->second.empty()) return std::optional<std::string>{};
    out.append(text.substr(pos, open - pos));
    out.append(it->second);
    pos = close + 2;
  }
  // Appends the tail after the last placeholder, or the whole text when there was no placeholder.
  out.append(text.substr(pos));
  return std::optional<std::string>{std::move(out)};
}

Result<std::string> origin_of(std::string_view address) {
  // Empty in, empty out: an unconfigured setting is not an error here.
  if (address.empty()) return std::string{};
  const auto sep = address.find("://");
  if (sep == std::string_view::npos) return make_error("\"" + std::string(address) + "\" is not an address");
  const auto scheme = lowercase(address.substr(0, sep));
  static constexpr std::array kSchemes{"http", "https", "ws", "wss"};
  if (std::ranges::find(kSchemes, scheme) == kSchemes.end()) {
    return make_error("\"" + std::string(address) + "\" is not an http(s) or ws(s) address");
  }
  auto rest = address.substr(sep + 3);
  const auto end = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, end);
  if (!is_authority(authority)) return make_error("\"" + std::string(address) + "\" has no plain host");
  return scheme + "://" + lowercase(authority);
}

Result<std::string> host_of(std::string_view address) {
  auto origin = origin_of(address);
  if (!origin) return origin;
  if (origin->empty()) return std::string{};
  // origin_of's non-empty result always contains "://", so this find cannot miss.
  return origin->substr(origin->find("://") + 3);
}

Result<std::string> domain_of(std::string_view name) {
  if (name.empty()) return std::string{};
  // The colon is refused here so that a domain never carries a port.
  if (!is_authority(name) || name.find(':') != std::string_view::npos) {
    return make_error("\"" + std::string(name) + "\" is not a domain name");
  }
  return lowercase(name);
}

Result<Placeholders> deployment_placeholders() {
  namespace d = ostrel::deployment;
  // The user-pool service endpoint: given outright (stand-ins) or derived from the pool's region.
  std::string cognito_endpoint = d::kCognitoEndpoint;
  // The endpoint is derived only when none is given and the region is set. The region must pass
  // domain_of, so it cannot add a slash or a colon to the address.
  if (cognito_endpoint.empty() && *d::kCognitoRegion != '\0') {
    auto region = domain_of(d::kCognitoRegion);
    if (!region) return make_error("OSTREL_COGNITO_REGION: " + region.error());
    cognito_endpoint = "https://cognito-idp." + *region + ".amazonaws.com";
  }
  const std::array<std::pair<const char*, std::pair<const char*, std::string>>, 6> origins{{
      {"COGNITO_ENDPOINT", {"OSTREL_COGNITO_ENDPOINT", cognito_endpoint}},
      {"COGNITO_DOMAIN", {"OSTREL_COGNITO_DOMAIN", d::kCognitoDomain}},
      {"COGNITO_DOMAIN_STAGING", {"OSTREL_COGNITO_DOMAIN_STAGING", d::kCognitoDomainStaging}},
      {"BACKEND_API", {"OSTREL_BACKEND_API_BASE", d::kBackendApiBase}},
      {"BACKEND_API_STAGING", {"OSTREL_BACKEND_API_STAGING", d::kBackendApiStaging}},
      {"UPDATE", {"OSTREL_UPDATE_ENDPOINT", d::kUpdateEndpoint}},
  }};
  Placeholders values;
  // Each setting yields two values, NAME as an origin and NAME_HOST as its authority, so the six
  // entries give twelve. With SITE_HOST and LIVEKIT_CLOUD_DOMAIN, the map holds fourteen.
  for (const auto& [name, setting] : origins) {
    auto origin = origin_of(setting.second);
    if (!origin) return make_error(std::string(setting.first) + ": " + origin.error());
    // host_of parses the same text that origin_of just accepted, so it succeeds, and its result is
    // dereferenced without a check.
    auto host = host_of(setting.second);
    values.emplace(name, *origin);
    values.emplace(std::string(name) + "_HOST", *host);
  }
  auto site = host_of(d::kSiteOrigin);
  if (!site) return make_error("OSTREL_SITE_ORIGIN: " + site.error());
  values.emplace("SITE_HOST", *site);
  auto rooms = domain_of(d::kLivekitCloudDomain);
  if (!rooms) return make_error("OSTREL_LIVEKIT_CLOUD_DOMAIN: " + rooms.error());
  values.emplace("LIVEKIT_CLOUD_DOMAIN", *rooms);
  return values;
}

std::string_view embedded_permissions_json() { return config_data::kPermissionsJson; }
std::string_view embedded_csp_json() { return config_data::kCspJson; }

}  // namespace ostrel::shell
