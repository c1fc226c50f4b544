#pragma once
// Small pieces shared by the strict readers of the host's files and JSON forms: their messages name
// the problem.
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace ostrel::json_reading {

// "invalid type: <what the value is>, expected <expected>"
std::string invalid_type(const Json& value, std::string_view expected);

// The member with that key: nullptr when absent, an error when the key occurs more than once.
Result<const Json*> unique_member(const Json& object, std::string_view key);

}  // namespace ostrel::json_reading
