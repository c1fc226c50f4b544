#pragma once
// The content security policy the page runs under, and its delivery as a <meta> element (the
// asset scheme cannot add response headers).
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/strict_json.hpp"
#include "shell/config_values.hpp"

namespace ostrel::shell {

struct ContentSecurityPolicies {
  std::string production;   // for the page served from the embedded assets
  std::string development;  // for the page served by the development server
};

// One policy object of the data ({"directive": "sources" or ["source", ...]}) as policy text:
// "name sources; name sources". A source whose placeholder has no value is left out.
Result<std::string> policy_text(const Json& directives, const Placeholders& values);

Result<ContentSecurityPolicies> resolve_policies(const Json& data, const Placeholders& values);

// Both policies from the data compiled into the host, with this build's deployment values.
Result<ContentSecurityPolicies> load_policies();

// The document with <meta http-equiv="Content-Security-Policy" content="..."> as the first element
// of its <head> (behind a <meta charset> that opens the head); without a <head>, right after the
// <html> tag, else after the doctype, else at the start. Comments are skipped while looking for
// the tags.
std::string inject_csp_meta(std::string_view html, std::string_view policy);

}  // namespace ostrel::shell

namespace ostrel::shell {

// The production policy of this build, resolved once. Throws std::runtime_error when the compiled-in
// data do not resolve (the unit tests hold them to it), so a page is never served without it.
const std::string& production_policy();

}  // namespace ostrel::shell
