#pragma once
// The reply channel of one bridge call. Copies share one call: the first answer wins, later ones
// are ignored, and a call whose every copy is dropped unanswered is rejected, so the page's
// promise always settles. Safe from any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/strict_json.hpp"

namespace ostrel::shell {

class OutboundQueue;

class CommandReply {
 public:
  CommandReply(std::shared_ptr<OutboundQueue> queue, std::int64_t id, std::string command);

  void resolve(const Json& value) const;
  void resolve_bytes(const std::vector<std::uint8_t>& bytes) const;
  void reject(const Json& error) const;

  const std::string& command() const;

 private:
  struct Call;
  std::shared_ptr<Call> call_;
};

}  // namespace ostrel::shell
