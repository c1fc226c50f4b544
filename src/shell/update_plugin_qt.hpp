#pragma once
// The updater plug-in: registered at start with its settings (update manifest address, minisign
// public key). It serves the page's "plugin:updater|..." calls once the router has admitted them:
//
//   check                 {}          -> null, or {rid, version, currentVersion, date, body}
//   download              {rid}       -> null once the package is downloaded and its signature holds
//   install               {rid}       -> null; the new executable replaces this one, which then
//                                        exits and starts the new one with its arguments (deep
//                                        links left out)
//   download_and_install  {rid}       -> both in one call
//
// The package is the new executable itself (one self-contained file); the swap asks the user
// nothing. Every transfer goes through start_bounded_download (bounded_download.hpp).
#include <chrono>
#include <cstdint>
#include <memory>

#include "shell/app.hpp"
#include "shell/app_config.hpp"
#include "shell/plugin_router.hpp"

namespace ostrel::shell {

// The most a transfer may bring, and the most time it may take from request to last byte. A package
// at its cap within its deadline needs about 300 kB/s.
struct TransferLimits {
  std::int64_t manifest_bytes = std::int64_t{1} << 20;
  std::int64_t package_bytes = std::int64_t{512} << 20;
  std::chrono::milliseconds manifest_deadline = std::chrono::minutes(2);
  std::chrono::milliseconds package_deadline = std::chrono::minutes(30);
};

class UpdaterPlugin : public Plugin, public PluginRouter {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings, TransferLimits limits = {});
  ~UpdaterPlugin() override;

  std::string_view name() const override { return "updater"; }
  // Not configured (no endpoint or no key) is a valid setting: checks then fail and say so.
  Status setup(App& app) override;

  const UpdaterSettings& settings() const { return settings_; }
  bool configured() const { return !settings_.endpoints.empty() && !settings_.pubkey.empty(); }

  void handle(const CallOrigin& origin, const std::string& key, const Json& args, PluginReply reply) override;

 private:
  struct Impl;
  UpdaterSettings settings_;
  std::unique_ptr<Impl> impl_;
};

// The setup closure adds the plug-in after the router exists: this router finds it per call.
std::shared_ptr<PluginRouter> updater_router(App& app);

}  // namespace ostrel::shell
