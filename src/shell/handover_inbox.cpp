#include "shell/handover_inbox.hpp"

#include <algorithm>

namespace ostrel::shell {

std::vector<HandoverInbox::Pending>::iterator HandoverInbox::find(Id id) {
  return std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
}

std::vector<HandoverInbox::Pending>::const_iterator HandoverInbox::find(Id id) const {
  return std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
}

void HandoverInbox::erase(std::vector<Pending>::iterator it) {
  buffered_ -= it->buffer.size();
  pending_.erase(it);
}

std::vector<HandoverInbox::Id> HandoverInbox::open(Id id) {
  std::vector<Id> dropped;
  if (find(id) != pending_.end()) return dropped;
  while (!pending_.empty() && pending_.size() >= limits_.connections) {
    dropped.push_back(pending_.front().id);
    erase(pending_.begin());
  }
  pending_.push_back(Pending{id, {}});
  return dropped;
}

std::size_t HandoverInbox::wanted(Id id) const {
  auto it = find(id);
  if (it == pending_.end()) return 0;
  const std::string& buffer = it->buffer;
  if (buffer.size() < 4) return 4 - buffer.size();
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(buffer[i]);
  // An oversized prefix was refused when it arrived, so n is within the message limit here.
  return 4 + static_cast<std::size_t>(n) - buffer.size();
}

HandoverInbox::Received HandoverInbox::receive(Id id, std::string_view bytes) {
  Received out;
  bytes = bytes.substr(0, wanted(id));
  if (bytes.empty()) return out;
  // Room first, at the cost of the oldest others: this connection's message alone always fits.
  while (buffered_ + bytes.size() > limits_.bytes) {
    auto oldest = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id != id; });
    if (oldest == pending_.end()) break;
    out.dropped.push_back(oldest->id);
    erase(oldest);
  }
  auto it = find(id);
  it->buffer.append(bytes);
  buffered_ += bytes.size();
  const std::size_t held = it->buffer.size();
  out.message = take_handover(it->buffer);
  if (!out.message || out.message->has_value()) {
    // take_handover may have consumed the buffer: count what it held.
    buffered_ -= held;
    pending_.erase(it);
  }
  return out;
}

void HandoverInbox::close(Id id) {
  auto it = find(id);
  if (it != pending_.end()) erase(it);
}

}  // namespace ostrel::shell
