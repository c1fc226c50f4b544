#include "commands/command_table.hpp"

#include <fmt/format.h>

#include <memory>

#include "common/panic.hpp"

namespace ostrel::command {
namespace {

std::string_view json_type_name(const Json& value) {
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return "null";
}

}  // namespace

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
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // Signed storage holds "-0", and non-negative values built in code rather than parsed.
    if (const auto signed_value = value.get<std::int64_t>(); signed_value >= 0) {
      return static_cast<std::uint64_t>(signed_value);
    }
    return make_error(fmt::format("{}, got the negative number {}", expected, value.dump()));
  }
  // The reader keeps integers beyond 64 bits as floating point, so they end up here as well.
  if (value.is_number_float()) return make_error(fmt::format("{}, got the number {}", expected, value.dump()));
  return make_error(fmt::format("{}, got {}", expected, json_type_name(value)));
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view why) {
  return fmt::format("invalid argument `{}` of command {}: {}", key, command, why);
}

Table::Table(std::vector<Row> rows) {
  for (auto& row : rows) {
    std::string name = row.name;
    rows_.emplace(std::move(name), std::move(row));
  }
}

bool Table::dispatch(AppHandle& app, const std::string& name, const Json& args, const ReplyChannel& reply) const {
  auto it = rows_.find(name);
  if (it == rows_.end() || !it->second.run) return false;
  const Row& row = it->second;
  if (row.mode == Mode::sync) {
    reply(row.run(Call{app, row.name, args}));
    return true;
  }
  // The task reads the inputs itself, from its own copies of the row and the arguments.
  app.run_async([&app, run = row.run, name = row.name, args = args, reply]() {
    bool answered = false;
    const bool completed = panic::guard("command " + name, [&] {
      auto out = run(Call{app, name, args});
      answered = true;
      reply(std::move(out));
    });
    if (!completed && !answered) reply(make_error(fmt::format("command {} ended abnormally", name)));
  });
  return true;
}

}  // namespace ostrel::command
