#pragma once
// Update addresses must be https; plain http is admitted only to this machine, where the test
// stand-ins run. The signature protects the package, https keeps the offer itself honest.
#include <string_view>

#include "common/result.hpp"

namespace ostrel::update {

Status check_update_url(std::string_view url);

}  // namespace ostrel::update
