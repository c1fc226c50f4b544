#include "update/update_url.hpp"

#include <array>
#include <string>

namespace ostrel::update {
namespace {

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Status check_update_url(std::string_view url) {
  if (starts_with_ci(url, "https://") && url.size() > 8) return ok_status();
  if (starts_with_ci(url, "http://")) {
    const auto rest = url.substr(7);
    for (std::string_view host : std::array<std::string_view, 3>{"127.0.0.1", "localhost", "[::1]"}) {
      if (starts_with_ci(rest, host)) {
        const auto after = rest.substr(host.size());
        if (after.empty() || after[0] == ':' || after[0] == '/') return ok_status();
      }
    }
  }
  return make_error("update addresses must use https: " + std::string(url));
}

}  // namespace ostrel::update
