/*
 * Holds the command rows by name and runs each call by its row's mode: inline for sync rows,
 * otherwise as a task posted to the row's lane or to AppHandle::run_async.
 */
#include "commands/command_table.hpp"

#include <fmt/format.h>

#include <memory>

#include "common/panic.hpp"

namespace ostrel::command {

Table::Table(std::vector<Row> rows) {
  for (auto& row : rows) {
    // The name is copied first because the next line moves row into the map.
    std::string name = row.name;
    // emplace keeps an existing entry, so of two rows with one name the first stays.
    rows_.emplace(std::move(name), std::move(row));
  }
}

std::size_t Table::max_argument_bytes(const std::string& name) const {
  auto it = rows_.find(name);
  return it == rows_.end() ? kMaxJsonBytes : it->second.max_argument_bytes;
}

bool Table::dispatch(AppHandle& app, const std::string& name, const Json& args, const ReplyChannel& reply) const {
  auto it = rows_.find(name);
  if (it == rows_.end()) return false;
  const Row& row = it->second;
  if (row.mode == Mode::sync) {
    reply(row.run(Call{app, row.name, args}));
    return true;
  }
  // The task reads the inputs itself, from its own copies of the row and the arguments.
  auto task = [&app, run = row.run, name = row.name, args = args, reply]() {
    bool answered = false;
    const bool completed = panic::guard("command " + name, [&] {
      auto out = run(Call{app, name, args});
      answered = true;
      reply(std::move(out));
    });
    // answered keeps a throw from reply itself from sending a second answer.
    if (!completed && !answered) reply(make_error(fmt::format("command {} ended abnormally", name)));
  };
  if (row.mode == Mode::serial) {
    row.lane->post(app, std::move(task));
  } else {
    app.run_async(std::move(task));
  }
  return true;
}

}  // namespace ostrel::command
