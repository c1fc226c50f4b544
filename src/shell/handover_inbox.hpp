#pragma once
// The hand-over messages still arriving at the running instance, bounded in number and in
// buffered bytes. A burst of connections that never finish their message holds at most the
// limits; the oldest give way to newer ones, so a real second start (which sends its whole message
// at once) still gets through. Qt-free: the single-instance plug-in feeds it what its sockets read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/handover.hpp"

namespace ostrel::shell {

inline constexpr std::size_t kMaxPendingHandovers = 16;
inline constexpr std::size_t kMaxPendingHandoverBytes = std::size_t{4} << 20;

class HandoverInbox {
 public:
  using Id = std::uint64_t;
  struct Limits {
    std::size_t connections;
    std::size_t bytes;  // at least one whole message
  };

  HandoverInbox() : limits_{kMaxPendingHandovers, kMaxPendingHandoverBytes} {}
  explicit HandoverInbox(Limits limits) : limits_(limits) {}

  // A new connection. Returns the pending connections to close to make room, oldest first.
  std::vector<Id> open(Id id);

  // How many bytes to read next for the connection: the rest of the length prefix or of the
  // message. Zero when the connection is not pending (never opened, finished or dropped).
  std::size_t wanted(Id id) const;

  struct Received {
    // A whole message or an error: either way the connection is no longer pending. Empty while
    // more bytes are needed.
    Result<std::optional<Handover>> message = std::optional<Handover>{};
    // Other connections to close, oldest first, to keep the buffered bytes within the limit.
    std::vector<Id> dropped;
  };
  // Appends bytes read from the connection (at most wanted(id) of them; more are ignored).
  Received receive(Id id, std::string_view bytes);

  // The connection ended or timed out.
  void close(Id id);

  std::size_t pending() const { return pending_.size(); }
  std::size_t buffered_bytes() const { return buffered_; }

 private:
  struct Pending {
    Id id;
    std::string buffer;
  };
  std::vector<Pending>::iterator find(Id id);
  std::vector<Pending>::const_iterator find(Id id) const;
  void erase(std::vector<Pending>::iterator it);

  Limits limits_;
  std::vector<Pending> pending_;  // oldest first
  std::size_t buffered_ = 0;
};

}  // namespace ostrel::shell
