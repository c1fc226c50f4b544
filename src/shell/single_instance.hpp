#pragma once
// The single-instance plug-in: the first start holds a lock file and listens on a user-only local
// socket in $XDG_RUNTIME_DIR; a later start hands its working directory and arguments over that
// socket, waits until the running instance has handled them, and ends with status 0 before any
// window exists.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"

class QLockFile;
class QLocalServer;

namespace ostrel::shell {

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

  explicit SingleInstancePlugin(Callback callback);
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return "single-instance"; }
  Status setup(App& app) override;

 private:
  Status listen(App& app, const std::string& socket_path);
  void accept_connections(App& app);

  Callback callback_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace ostrel::shell
