#pragma once
// Reading a command's named JSON arguments, and the rejections every command shares. The host's
// command table and the shell's own commands both read through here, so a page sees one wording.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace ostrel {

// "invalid argument `<key>` of command <command>: <why>"
std::string argument_error(std::string_view command, std::string_view key, std::string_view why);
// "command <command> not found"
std::string command_not_found(std::string_view command);

// The argument object of a call (empty text: no arguments), read bounded and strictly, at most
// max_bytes long; the error is the call's rejection text.
Result<Json> read_argument_object(std::string_view command, std::string_view text,
                                  std::size_t max_bytes = kMaxJsonBytes);

// Reads one JSON value; the error says why it does not read as the type (read_argument adds the
// command and the key).
template <class T>
using ValueReader = std::function<Result<T>(const Json&)>;

Result<bool> read_bool(const Json& value);
Result<std::string> read_string(const Json& value);
// A non-negative integer within 64 bits; fractional numbers, strings and booleans do not read.
Result<std::uint64_t> read_u64(const Json& value);
// Any integer within 64 bits.
Result<std::int64_t> read_i64(const Json& value);
// Any number.
Result<double> read_number(const Json& value);

// The argument under key: missing (or args not an object), null, a repeated key and a value the
// reader refuses are each an argument_error naming the command and the key.
Result<const Json*> find_argument(const Json& args, std::string_view command, std::string_view key);
template <class T>
Result<T> read_argument(const Json& args, std::string_view command, std::string_view key,
                        const ValueReader<T>& reader) {
  auto value = find_argument(args, command, key);
  if (!value) return make_error(value.error());
  auto read = reader(**value);
  if (!read) return make_error(argument_error(command, key, read.error()));
  return read;
}

}  // namespace ostrel
