#pragma once
// Deployment values as they appear in the configuration data: "{{NAME}}" placeholders filled in
// at start. An entry whose placeholder has no value is left out, so an unconfigured service is
// simply not admitted.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace ostrel::shell {

using Placeholders = std::map<std::string, std::string, std::less<>>;

// The text with every placeholder replaced; nullopt when one of them is empty (not configured);
// an error for a placeholder the map does not know (a typo in the data).
Result<std::optional<std::string>> fill_placeholders(std::string_view text, const Placeholders& values);

// "scheme://authority" of an http(s) or ws(s) address, lower-cased; "" for an empty text; an error
// for anything else (a path and query are dropped; user info, spaces and quotes are refused).
Result<std::string> origin_of(std::string_view address);
// The authority ("host" or "host:port") of such an address; "" for an empty text.
Result<std::string> host_of(std::string_view address);
// A bare domain name ("rooms.example"); "" for an empty text.
Result<std::string> domain_of(std::string_view name);

// The deployment values this build was configured with, under the names the data use.
Result<Placeholders> deployment_placeholders();

// The configuration data compiled into the host.
std::string_view embedded_permissions_json();
std::string_view embedded_csp_json();

}  // namespace ostrel::shell
