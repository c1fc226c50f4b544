/*
 * Builds the type-mismatch text shared by the strict readers, and looks up object members while
 * refusing duplicate keys.
 */
#include "common/json_reading.hpp"

#include <fmt/format.h>

namespace ostrel::json_reading {
namespace {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.get<double>());
    case Json::value_t::string:
      // A string is shown as quoted JSON, with invalid UTF-8 replaced instead of throwing, e.g.
      // string "abc".
      return fmt::format("string {}", value.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

std::string invalid_type(const Json& value, std::string_view expected) {
  // E.g. invalid type: integer `5`, expected a string.
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

Result<const Json*> unique_member(const Json& object, std::string_view key) {
  const Json* found = nullptr;
  // Every member is visited, so a second occurrence of the key is caught.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() != key) continue;
    if (found != nullptr) return make_error(fmt::format("duplicate field `{}`", key));
    found = &it.value();
  }
  // An absent key gives nullptr rather than an error; the caller decides whether that counts as
  // missing.
  return found;
}

}  // namespace ostrel::json_reading
