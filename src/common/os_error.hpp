#pragma once
#include <cerrno>
#include <string>
#include <system_error>

namespace ostrel {

// "<system message> (os error N)", the form every host message uses for file and process failures.
std::string os_error_text(int code);
inline std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }
inline std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace ostrel
