/*
 * Turns a call's argument text into a JSON object and reads single named arguments from it with
 * per-type readers, producing the shared rejection texts. read_argument_object parses the whole
 * text strictly and within a byte bound. find_argument then locates one key, and a reader such as
 * read_u64 converts its value; each failure names the command and the key.
 */
#include "common/command_arguments.hpp"

#include <fmt/format.h>

#include "common/json_reading.hpp"

namespace ostrel {
namespace {

// Any value not matched above falls through to "null".
std::string_view json_type_name(const Json& value) {
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return "null";
}

}  // namespace

std::string argument_error(std::string_view command, std::string_view key, std::string_view why) {
  return fmt::format("invalid argument `{}` of command {}: {}", key, command, why);
}

std::string command_not_found(std::string_view command) { return fmt::format("command {} not found", command); }

Result<Json> read_argument_object(std::string_view command, std::string_view text, std::size_t max_bytes) {
  // Empty text stands for a call with no arguments and becomes an empty object without parsing.
  if (text.empty()) return Json::object();
  auto parsed = parse_strict_json(text, max_bytes);
  if (!parsed) return make_error(fmt::format("invalid arguments of command {}: {}", command, parsed.error()));
  // Valid JSON that is not an object, e.g. "[1]", is refused here because arguments are named.
  if (!parsed->is_object()) {
    return make_error(fmt::format("invalid arguments of command {}: expected a JSON object", command));
  }
  return std::move(*parsed);
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return make_error(fmt::format("expected a boolean, got {}", json_type_name(value)));
  return value.get<bool>();
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return make_error(fmt::format("expected a string, got {}", json_type_name(value)));
  return value.get<std::string>();
}

Result<std::uint64_t> read_u64(const Json& value) {
  constexpr std::string_view expected = "expected an unsigned 64-bit integer";
  // Parsed non-negative integers take this path.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // Signed storage holds "-0", and non-negative values built in code rather than parsed.
    if (const auto signed_value = value.get<std::int64_t>(); signed_value >= 0) {
      return static_cast<std::uint64_t>(signed_value);
    }
    // E.g. -3 gives "expected an unsigned 64-bit integer, got the negative number -3".
    return make_error(fmt::format("{}, got the negative number {}", expected, value.dump()));
  }
  // The reader keeps integers beyond 64 bits as floating point, so they end up here as well.
  if (value.is_number_float()) return make_error(fmt::format("{}, got the number {}", expected, value.dump()));
  return make_error(fmt::format("{}, got {}", expected, json_type_name(value)));
}

Result<std::int64_t> read_i64(const Json& value) {
  constexpr std::string_view expected = "expected an integer";
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    // Values from 2^63 up, e.g. 9223372036854775808, exceed int64 and are refused rather than
    // wrapped to a negative number.
    if (unsigned_value > static_cast<std::uint64_t>(INT64_MAX)) {
      return make_error(fmt::format("{}, got the number {}", expected, value.dump()));
    }
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return make_error(fmt::format("{}, got the number {}", expected, value.dump()));
  return make_error(fmt::format("{}, got {}", expected, json_type_name(value)));
}

Result<double> read_number(const Json& value) {
  if (!value.is_number()) return make_error(fmt::format("expected a number, got {}", json_type_name(value)));
  // Integers convert to double, so values beyond 2^53 may lose precision.
  return value.get<double>();
}

Result<const Json*> find_argument(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = nullptr;
  // When args is not an object, value stays null, so the call is reported as a missing key.
  if (args.is_object()) {
    auto member = json_reading::unique_member(args, key);
    // A repeated key is an error here; neither the first nor the last occurrence is taken.
    if (!member) return make_error(argument_error(command, key, member.error()));
    value = *member;
  }
  if (value == nullptr) return make_error(argument_error(command, key, "the key is missing"));
  if (value->is_null()) return make_error(argument_error(command, key, "the value is null"));
  return value;
}

}  // namespace ostrel
