/*
 * Redacts addresses in three passes, each building a new string that the next pass reads: tokens
 * first, then secret parameter values, then e-mail addresses. The result is then cut by code
 * points. The scanners match by hand what the patterns in their comments describe, built from the
 * character-class helpers and run_of.
 */
#include "logs/address_redaction.hpp"

#include <array>

#include "common/lowercase.hpp"
#include "logs/utf8_text.hpp"

namespace ostrel::logs {
namespace {

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
bool is_token_char(char c) { return is_word(c) || c == '-'; }
bool is_local_char(char c) {
  return is_alpha(c) || is_digit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool is_domain_char(char c) { return is_alpha(c) || is_digit(c) || c == '.' || c == '-'; }

// Index of the first character at or after from that is outside the class: from itself when none
// match, text.size() when all do.
std::size_t run_of(std::string_view text, std::size_t from, bool (*in_class)(char)) {
  std::size_t end = from;
  while (end < text.size() && in_class(text[end])) ++end;
  return end;
}

// `eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*` after a word boundary: the end, or npos.
std::size_t token_end(std::string_view text, std::size_t at) {
  // The word-boundary check keeps an "eyJ" inside a longer word, such as "keyJ", from starting a
  // token.
  if (text.substr(at, 3) != "eyJ" || (at > 0 && is_word(text[at - 1]))) return std::string_view::npos;
  std::size_t i = run_of(text, at + 3, is_token_char);
  // The first and second parts must each be non-empty and end in a dot, but the third may be
  // empty, so "eyJa.b." matches up to its end.
  if (i == at + 3 || i >= text.size() || text[i] != '.') return std::string_view::npos;
  const std::size_t second = i + 1;
  i = run_of(text, second, is_token_char);
  if (i == second || i >= text.size() || text[i] != '.') return std::string_view::npos;
  return run_of(text, i + 1, is_token_char);
}

std::string redact_tokens(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const auto end = token_end(text, i); end != std::string_view::npos) {
      out += "[token]";
      i = end;
    } else {
      // No token starts here, so one byte is copied and the scan moves on by one.
      out += text[i++];
    }
  }
  return out;
}

bool is_secret_parameter(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kNames{"code",         "state",    "code_verifier",
                                                          "access_token", "id_token", "refresh_token",
                                                          "token",        "password", "join_request"};
  // Lowercasing the name first makes the match case-insensitive, so "Code" and "CODE" both count.
  const std::string lower = lowercase(name);
  for (const auto known : kNames) {
    if (lower == known) return true;
  }
  return false;
}

bool ends_value(char c) {
  return c == '&' || c == '#' || c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
         c == '\f' || c == '\v';
}

std::string redact_parameters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    out += c;
    ++i;
    // Only a delimiter opens a name, and the name runs to the next '=' anywhere after it. With
    // "?a&code=x", the name read after '?' is "a&code", which is not secret. The loop then copies
    // "a&" and finds "code" after the '&'.
    if (c != '?' && c != '&' && c != '#') continue;
    const auto equals = text.find('=', i);
    if (equals == std::string_view::npos || !is_secret_parameter(text.substr(i, equals - i))) continue;
    out.append(text.substr(i, equals - i));
    out += "=[redacted]";
    // The value is skipped up to, but not including, its ending character, which the next
    // iteration copies and may treat as a new delimiter.
    i = equals + 1;
    while (i < text.size() && !ends_value(text[i])) ++i;
  }
  return out;
}

// The end of `[A-Za-z0-9.-]+\.[A-Za-z]{2,}` at `from`, taking the longest domain as the pattern
// does; npos when none.
std::size_t domain_end(std::string_view text, std::size_t from) {
  const std::size_t run_end = run_of(text, from, is_domain_char);
  // Dots are tried from the right, so the longest domain wins; a dot needs at least one domain
  // character before it. For "x.co.uk" the dot before "uk" gives the end. For "x.com1" the letters
  // stop before "1", so "1" stays outside the match.
  for (std::size_t dot = run_end; dot-- > from + 1;) {
    if (text[dot] != '.') continue;
    const std::size_t letters_end = run_of(text, dot + 1, is_alpha);
    if (letters_end - (dot + 1) >= 2) return letters_end;
  }
  return std::string_view::npos;
}

std::string redact_emails(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    std::size_t start = at;
    while (start > copied && is_local_char(text[start - 1])) --start;
    // An '@' with no local character before it is not an address and stays as it is.
    if (start == at) continue;
    const std::size_t end = domain_end(text, at + 1);
    if (end == std::string_view::npos) continue;
    out.append(text.substr(copied, start - copied));
    out += "[email]";
    copied = end;
    // The next '@' is looked for from the end of the replaced address.
    at = end - 1;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string redact_address(std::string_view address) {
  const std::string redacted = redact_emails(redact_parameters(redact_tokens(address)));
  const std::string_view kept = first_code_points(redacted, kMaxLoggedAddressCodePoints);
  // Only a cut adds the ellipsis, so text within the limit comes back exactly as redacted.
  if (kept.size() == redacted.size()) return redacted;
  return std::string(kept) + "…";
}

}  // namespace ostrel::logs
