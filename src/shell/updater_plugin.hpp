#pragma once
// The updater plug-in: registered at start with its settings (update manifest address, minisign
// public key, install mode). Its check, download and install commands are served by the module
// that implements updates.
#include "shell/app.hpp"
#include "shell/app_config.hpp"

namespace ostrel::shell {

class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings) : settings_(std::move(settings)) {}

  std::string_view name() const override { return "updater"; }
  // Not configured (no endpoint or no key) is a valid setting: checks then report it.
  Status setup(App&) override { return ok_status(); }

  const UpdaterSettings& settings() const { return settings_; }
  bool configured() const { return !settings_.endpoints.empty() && !settings_.pubkey.empty(); }

 private:
  UpdaterSettings settings_;
};

}  // namespace ostrel::shell
