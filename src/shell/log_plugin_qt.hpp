#pragma once
// The log plug-in as the shell registers it: one file target in the log folder, and Qt's own
// messages routed into the same logger with their category as the target.
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/app.hpp"

namespace ostrel::shell {

struct LogSettings {
  std::filesystem::path folder;
  std::string file_name = "ostrel";  // ".log" is added
  std::uint64_t max_file_size = 1'000'000;
  int keep_rotated = 5;
  bool local_time = true;
};

class LogPlugin : public Plugin {
 public:
  explicit LogPlugin(LogSettings settings) : settings_(std::move(settings)) {}

  std::string_view name() const override { return "log"; }
  // Fails when the folder cannot be created or the file cannot be opened.
  Status setup(App& app) override;

 private:
  LogSettings settings_;
};

}  // namespace ostrel::shell
