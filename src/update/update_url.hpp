#pragma once
// Update addresses must be https; plain http is admitted only to this machine, where the test
// stand-ins run. The signature protects the package, https keeps the offer itself honest.
//
// The address is parsed, never matched by prefix: the scheme and the host decide, and an address
// with user information ("http://localhost:x@elsewhere/") is refused whatever its scheme, since a
// prefix test would read its user name as the host.
#include <string_view>

#include "common/result.hpp"

namespace ostrel::update {

Status check_update_url(std::string_view url);

}  // namespace ostrel::update
