/*
 * Builds the content security policy text from embedded JSON directive data and places it in
 * served HTML as a meta element. load_policies parses the data, fills its placeholders with the
 * deployment values and yields the production and development texts. production_policy computes
 * the production text once and keeps it. inject_csp_meta finds its insertion point with a small
 * scanner: after_start_tag walks tags by position, skipping comments and, through tag_end, quoted
 * attribute values, and all name matching is case-insensitive.
 */
#include "shell/csp.hpp"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace ostrel::shell {
namespace {

bool starts_with_ci(std::string_view text, std::size_t at, std::string_view prefix) {
  // Every caller passes an at that never exceeds the size, so the subtraction does not wrap. The
  // prefix must be given in lower case, because only the text side is folded.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

bool contains_ci(std::string_view text, std::string_view lower_needle) {
  for (std::size_t i = 0; i + lower_needle.size() <= text.size(); ++i) {
    if (starts_with_ci(text, i, lower_needle)) return true;
  }
  return false;
}

bool ends_tag_name(std::string_view html, std::size_t at) {
  // Whitespace, '/' or '>' must follow the name, so "<header" is not taken for "<head". At the end
  // of the text there is no tag.
  if (at >= html.size()) return false;
  const char c = html[at];
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// End (one past '>') of the tag starting at `at`, honouring quoted attribute values.
std::optional<std::size_t> tag_end(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at; i < html.size(); ++i) {
    const char c = html[i];
    // Inside quotes, only the same quote ends the value, so a '>' in an attribute does not end the
    // tag. With no closing '>', the result is nullopt.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::nullopt;
}

// Position just after the first start tag named `name` outside comments, or nullopt.
std::optional<std::size_t> after_start_tag(std::string_view html, std::string_view name) {
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      const auto close = html.find("-->", i + 4);
      // An unclosed comment hides the rest of the document, so no tag is found after it.
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 3;
      continue;
    }
    // A name match returns the tag's end, which is nullopt for an unterminated tag.
    if (starts_with_ci(html, i + 1, name) && ends_tag_name(html, i + 1 + name.size())) {
      return tag_end(html, i);
    }
    // Step over whole tags so that "<head>" inside an attribute value is not taken for the tag.
    const char next = i + 1 < html.size() ? html[i + 1] : '\0';
    if (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!') {
      const auto end = tag_end(html, i);
      if (!end) return std::nullopt;
      i = *end;
    } else {
      // A '<' not followed by a letter, '/' or '!' is plain text, as in "a < b", so only that one
      // character is skipped.
      ++i;
    }
  }
  return std::nullopt;
}

// Only the four characters that matter inside a double-quoted value are escaped. A single quote
// stays as is, because the meta's value is delimited by double quotes.
std::string escape_attribute(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

Result<std::string> policy_text(const Json& directives, const Placeholders& values) {
  if (!directives.is_object() || directives.empty()) return make_error("a policy is a map of directives");
  std::string text;
  // Each directive becomes its name followed by its filled sources. Directives are joined with ";
  // " in the order the JSON object yields them.
  for (const auto& [name, sources] : directives.items()) {
    std::vector<std::string> list;
    if (sources.is_string()) {
      list.push_back(sources.get<std::string>());
    } else if (sources.is_array()) {
      for (const auto& s : sources) {
        if (!s.is_string()) return make_error(name + ": a source is not a text");
        list.push_back(s.get<std::string>());
      }
    } else {
      return make_error(name + ": sources are neither a text nor a list");
    }
    std::string directive = name;
    for (const auto& source : list) {
      auto filled = fill_placeholders(source, values);
      if (!filled) return make_error(name + ": " + filled.error());
      // A source whose placeholder is unset is dropped, but the directive stays. With
      // {"connect-src":["'self'","{{API}}"]} and API empty, the text is "connect-src 'self'", and
      // a directive with every source dropped remains as its bare name.
      if (*filled) directive += " " + **filled;
    }
    if (!text.empty()) text += "; ";
    text += directive;
  }
  return text;
}

Result<ContentSecurityPolicies> resolve_policies(const Json& data, const Placeholders& values) {
  // Both texts are built from one data object, and a missing key fails before either is built.
  if (!data.is_object() || !data.contains("production") || !data.contains("development")) {
    return make_error("policy data needs \"production\" and \"development\"");
  }
  auto production = policy_text(data.at("production"), values);
  if (!production) return make_error("production policy: " + production.error());
  auto development = policy_text(data.at("development"), values);
  if (!development) return make_error("development policy: " + development.error());
  return ContentSecurityPolicies{std::move(*production), std::move(*development)};
}

Result<ContentSecurityPolicies> load_policies() {
  auto data = parse_strict_json(embedded_csp_json());
  if (!data) return make_error("policy data: " + data.error());
  auto values = deployment_placeholders();
  if (!values) return make_error(values.error());
  return resolve_policies(*data, *values);
}

std::string inject_csp_meta(std::string_view html, std::string_view policy) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  std::optional<std::size_t> at = after_start_tag(html, "head");
  if (at) {
    // The charset declaration must stay within the document's first 1024 bytes: when the head
    // opens with it, the policy goes right behind it, still ahead of every script and style.
    std::size_t next = *at;
    while (next < html.size() && std::isspace(static_cast<unsigned char>(html[next]))) ++next;
    // ends_tag_name keeps "<metadata" from counting as a meta tag.
    if (starts_with_ci(html, next, "<meta") && ends_tag_name(html, next + 5)) {
      const auto end = tag_end(html, next);
      // Any meta tag that mentions "charset" anywhere moves the point behind that tag. For
      // example, "<head>\n <meta charset=\"utf-8\">" puts the policy right after the charset meta.
      if (end && contains_ci(html.substr(next, *end - next), "charset")) at = end;
    }
  }
  // The fallbacks, in order: after <html>, then after <!doctype>, then at the very start when
  // neither is found.
  if (!at) at = after_start_tag(html, "html");
  if (!at) at = after_start_tag(html, "!doctype");
  const std::size_t pos = at.value_or(0);
  std::string out;
  out.reserve(html.size() + meta.size());
  out.append(html.substr(0, pos));
  out.append(meta);
  out.append(html.substr(pos));
  return out;
}

const std::string& production_policy() {
  // A function-local static is initialized once, even with concurrent callers. When the lambda
  // throws, initialization does not complete, and the next call tries again.
  static const std::string policy = [] {
    auto policies = load_policies();
    if (!policies) throw std::runtime_error("content security policy: " + policies.error());
    return policies->production;
  }();
  return policy;
}

}  // namespace ostrel::shell
