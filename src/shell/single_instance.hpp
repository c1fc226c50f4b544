#pragma once
// The single-instance plug-in: the first start holds a lock file and listens on a user-only local
// socket in $XDG_RUNTIME_DIR; a later start hands its working directory and arguments over that
// socket, waits until the running instance has handled them, and ends with status 0 before any
// window exists. A lock file that no running process holds, and whatever is left at the socket
// path, are taken over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/app.hpp"
#include "shell/handover_inbox.hpp"

class QLockFile;
class QLocalServer;
class QLocalSocket;

namespace ostrel::shell {

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

  explicit SingleInstancePlugin(Callback callback);
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return "single-instance"; }
  Status setup(App& app) override;

 private:
  bool take_lock(const std::string& lock_path);
  Status listen(App& app, const std::string& socket_path);
  void accept_connections(App& app);
  void read_from(App& app, HandoverInbox::Id id);
  void drop(HandoverInbox::Id id);

  Callback callback_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  HandoverInbox inbox_;
  std::unordered_map<HandoverInbox::Id, QLocalSocket*> sockets_;  // the pending connections
  HandoverInbox::Id next_id_ = 1;
};

}  // namespace ostrel::shell
