/*
 * Keeps one heap Call per bridge call, shared by every copy of a CommandReply. Each answer first
 * claims the call. The Call's destructor runs when the last copy goes and pushes a rejection if
 * nothing claimed it.
 */
#include "shell/command_reply.hpp"

#include <atomic>

#include "shell/bridge_messages.hpp"
#include "shell/outbound_queue.hpp"

namespace ostrel::shell {

struct CommandReply::Call {
  std::shared_ptr<OutboundQueue> queue;
  std::int64_t id;
  std::string command;
  std::atomic<bool> answered{false};

  // The exchange makes claiming atomic: when two threads answer at once, only the one that reads
  // false pushes. For example, resolve followed by reject sends only the value.
  bool claim() { return !answered.exchange(true); }

  ~Call() {
    // This runs once, when the last copy is dropped, and the message names the command for the
    // page.
    if (!answered.load()) queue->push(reply_error_message(id, "command " + command + " ended without a reply"));
  }
};

CommandReply::CommandReply(std::shared_ptr<OutboundQueue> queue, std::int64_t id, std::string command)
    : call_(std::make_shared<Call>()) {
  call_->queue = std::move(queue);
  call_->id = id;
  call_->command = std::move(command);
}

void CommandReply::resolve(const Json& value) const {
  if (call_->claim()) call_->queue->push(reply_value_message(call_->id, value));
}

void CommandReply::resolve_bytes(const std::vector<std::uint8_t>& bytes) const {
  if (call_->claim()) call_->queue->push(reply_bytes_message(call_->id, bytes));
}

void CommandReply::reject(const Json& error) const {
  if (call_->claim()) call_->queue->push(reply_error_message(call_->id, error));
}

const std::string& CommandReply::command() const { return call_->command; }

}  // namespace ostrel::shell
