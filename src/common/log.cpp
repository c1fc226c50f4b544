/*
 * Holds one process-wide sink behind a mutex. Writers copy the shared pointer under the lock and
 * call the sink outside it, so a sink replaced in the meantime stays alive for that call.
 */
#include "common/log.hpp"

#include <memory>
#include <mutex>

namespace ostrel::log {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Sink>& sink_slot() {
  static std::shared_ptr<Sink> s;
  return s;
}

std::shared_ptr<Sink> current_sink() {
  std::lock_guard lock(sink_mutex());
  return sink_slot();
}

}  // namespace

void set_sink(Sink sink) {
  auto next = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex());
  sink_slot() = std::move(next);
}

bool enabled(Level level) { return level <= Level::info && current_sink() != nullptr; }

void write(Level level, std::string_view target, std::string_view message) {
  // Debug and trace records are dropped before the sink is looked up.
  if (level > Level::info) return;
  if (auto sink = current_sink()) (*sink)(level, target, message);
}

}  // namespace ostrel::log
