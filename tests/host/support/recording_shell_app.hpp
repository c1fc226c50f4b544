#pragma once
// The shell's application for tests of shell parts: records the addresses it was asked to open
// and runs pool tasks at once, on the calling thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace ostrel::test {

class RecordingShellApp : public shell::App {
 public:
  StateRegistry& states() override { return states_; }
  std::string version() const override { return "0.1.1"; }
  void emit_event(const std::string&, const Json&) override {}
  Status open_url(const std::string& url) override {
    opened.push_back(url);
    return ok_status();
  }
  Status open_path(const std::filesystem::path&) override { return ok_status(); }
  Status reveal_path(const std::filesystem::path&) override { return ok_status(); }
  void run_async(std::function<void()> task) override { task(); }
  shell::WindowHandle* window(std::string_view) override { return nullptr; }
  const shell::AppConfig& config() const override { return config_; }
  std::vector<std::string> arguments() const override { return {}; }
  StateRegistry& plugins() override { return plugins_; }
  void exit(int) override {}

  std::vector<std::string> opened;

 protected:
  Status install_plugin(std::shared_ptr<shell::Plugin>) override { return ok_status(); }

 private:
  StateRegistry states_;
  StateRegistry plugins_;
  shell::AppConfig config_;
};

}  // namespace ostrel::test
