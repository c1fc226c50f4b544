#pragma once
// The machinery behind the host's own commands: a row names a command, lists the inputs its body
// needs (the application handle, a managed state, named JSON arguments) and the body itself.
// Inputs are read in the order listed; the first one that cannot be read rejects the call and the
// body is not called.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "commands/serial_lane.hpp"
#include "common/app_handle.hpp"
#include "common/command_arguments.hpp"
#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace ostrel {

using Bytes = std::vector<std::uint8_t>;
// A JSON reply, or a raw-bytes reply that the bridge carries as bytes.
using CommandValue = std::variant<Json, Bytes>;
// Resolves the page's call with a value, or rejects it with the message string.
using ReplyChannel = std::function<void(Result<CommandValue>)>;

namespace command {

// One call as the handler receives it.
struct Call {
  AppHandle& app;
  std::string_view name;
  const Json& args;
};

// --- inputs -------------------------------------------------------------------------------

struct AppInput {
  Result<AppHandle*> read(const Call& call) const { return &call.app; }
  static AppHandle& pass(AppHandle* app) { return *app; }
};

template <class S>
struct StateInput {
  std::string_view type_name;
  Result<std::shared_ptr<S>> read(const Call& call) const {
    if (auto state = call.app.states().template get<S>()) return state;
    return make_error("command " + std::string(call.name) + ": state " + std::string(type_name) +
                      " is not registered yet");
  }
  static S& pass(std::shared_ptr<S>& state) { return *state; }
};

template <class T>
struct ArgInput {
  std::string key;
  ValueReader<T> reader;
  Result<T> read(const Call& call) const { return read_argument(call.args, call.name, key, reader); }
  static T&& pass(T& value) { return std::move(value); }
};

inline AppInput app() { return {}; }
template <class S>
StateInput<S> state(std::string_view type_name) {
  return {type_name};
}
template <class T>
ArgInput<T> arg(std::string key, ValueReader<T> reader) {
  return {std::move(key), std::move(reader)};
}
// Arguments of the plain JSON types; other types (a TargetRef, say) bring their own reader.
template <class T>
ArgInput<T> arg(std::string key) {
  if constexpr (std::is_same_v<T, bool>) {
    return {std::move(key), read_bool};
  } else if constexpr (std::is_same_v<T, std::string>) {
    return {std::move(key), read_string};
  } else {
    static_assert(std::is_same_v<T, std::uint64_t>, "give a reader for this argument type");
    return {std::move(key), read_u64};
  }
}

// --- replies ------------------------------------------------------------------------------

// What a body returns, as the call's reply: Status resolves with null; Result<T> with T;
// std::optional<T> with T or null; Bytes as a raw-bytes reply; anything else through its
// JSON conversion.
template <class T>
Result<CommandValue> to_reply(T&& out) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, Result<CommandValue>>) {
    return std::forward<T>(out);
  } else if constexpr (std::is_same_v<V, Status>) {
    if (!out) return make_error(out.error());
    return CommandValue{Json(nullptr)};
  } else if constexpr (requires {
                         out.ok();
                         out.error();
                         std::move(out).value();
                       }) {
    if (!out) return make_error(out.error());
    return to_reply(std::move(out).value());
  } else if constexpr (std::is_same_v<V, Bytes>) {
    return CommandValue{std::forward<T>(out)};
  } else if constexpr (requires {
                         out.has_value();
                         *out;
                       }) {
    if (!out) return CommandValue{Json(nullptr)};
    return CommandValue{Json(*std::forward<T>(out))};
  } else {
    return CommandValue{Json(std::forward<T>(out))};
  }
}

// Reads the inputs one after the other and calls the body with them.
template <class Body>
Result<CommandValue> read_inputs_and_call(const Call&, Body&& body) {
  return to_reply(body());
}
template <class Body, class First, class... Rest>
Result<CommandValue> read_inputs_and_call(const Call& call, Body&& body, const First& first, const Rest&... rest) {
  auto value = first.read(call);
  if (!value) return make_error(value.error());
  auto with_first = [&](auto&&... more) -> decltype(auto) {
    return body(First::pass(*value), std::forward<decltype(more)>(more)...);
  };
  return command::read_inputs_and_call(call, with_first, rest...);
}

// --- rows ---------------------------------------------------------------------------------

enum class Mode {
  sync,    // the body runs on the calling thread (the main thread)
  async,   // inputs and body run as a task on AppHandle::run_async
  serial,  // like async, but after every earlier call on the same lane has ended
};

using Runner = std::function<Result<CommandValue>(const Call&)>;

struct Row {
  std::string name;
  Mode mode = Mode::sync;
  Runner run;
  std::shared_ptr<SerialLane> lane;  // serial rows only
  // The longest argument text read for this command; longer calls are refused before parsing.
  std::size_t max_argument_bytes = kMaxJsonBytes;

  Row&& with_max_argument_bytes(std::size_t bytes) && {
    max_argument_bytes = bytes;
    return std::move(*this);
  }
};

template <class Body, class... Inputs>
Runner make_runner(Body body, Inputs... inputs) {
  return [body = std::move(body), ... inputs = std::move(inputs)](const Call& call) {
    return command::read_inputs_and_call(call, body, inputs...);
  };
}

template <class Body, class... Inputs>
Row sync(std::string name, Body body, Inputs... inputs) {
  return Row{std::move(name), Mode::sync, command::make_runner(std::move(body), std::move(inputs)...), nullptr};
}
template <class Body, class... Inputs>
Row async(std::string name, Body body, Inputs... inputs) {
  return Row{std::move(name), Mode::async, command::make_runner(std::move(body), std::move(inputs)...), nullptr};
}
// Rows that share a lane answer in the order their calls arrived.
template <class Body, class... Inputs>
Row serial(std::string name, std::shared_ptr<SerialLane> lane, Body body, Inputs... inputs) {
  return Row{std::move(name), Mode::serial, command::make_runner(std::move(body), std::move(inputs)...),
             std::move(lane)};
}

class Table {
 public:
  // Names are unique; a repeated name is a programming error (the later row is dropped).
  explicit Table(std::vector<Row> rows);

  // Returns false, without touching the reply channel, when the name (compared exactly) has no
  // row. Otherwise the call is answered exactly once: synchronous rows before this returns,
  // asynchronous and serial ones from their task. An exception from a synchronous body escapes to the
  // caller, whose boundary reports it as a panic; one from a task is reported by panic::guard
  // and the call is rejected.
  bool dispatch(AppHandle& app, const std::string& name, const Json& args, const ReplyChannel& reply) const;

  // The row's argument limit; kMaxJsonBytes for a name without a row.
  std::size_t max_argument_bytes(const std::string& name) const;

 private:
  std::unordered_map<std::string, Row> rows_;
};

}  // namespace command
}  // namespace ostrel
