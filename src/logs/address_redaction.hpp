#pragma once
// Addresses that the host writes to the log go through the page's redaction rules first: what a
// sign-in or a link may carry (a token, a secret URL parameter, an e-mail address) never reaches
// the log file. The rules that need white space or quotes cannot match an encoded address.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::logs {

// The most code points of a redacted address that a log line keeps; "…" marks a cut.
inline constexpr std::size_t kMaxLoggedAddressCodePoints = 4000;

// In order: a three-part token beginning "eyJ" becomes "[token]"; the value of the parameters
// code, state, code_verifier, access_token, id_token, refresh_token, token, password and
// join_request (any case, after "?", "&" or "#") becomes "[redacted]"; an e-mail address becomes
// "[email]". Then the text is cut to kMaxLoggedAddressCodePoints.
std::string redact_address(std::string_view address);

}  // namespace ostrel::logs
