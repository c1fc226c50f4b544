#pragma once
// An application handle that records what commands ask of it; tasks wait until the test runs them.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "common/app_handle.hpp"

namespace ostrel::test {

class FakeApp : public AppHandle {
 public:
  StateRegistry& states() override { return states_; }
  std::string version() const override { return "0.1.1"; }
  void emit_event(const std::string&, const Json&) override {}
  // The opener records what it was asked to open; opener_error makes every call fail with it.
  Status open_url(const std::string& url) override { return record(opened_urls, url); }
  Status open_path(const std::filesystem::path& path) override { return record(opened_paths, path); }
  Status reveal_path(const std::filesystem::path& path) override { return record(revealed_paths, path); }
  void run_async(std::function<void()> task) override { tasks.push_back(std::move(task)); }

  void run_tasks() {
    while (!tasks.empty()) {
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }

  std::deque<std::function<void()>> tasks;
  std::vector<std::string> opened_urls;
  std::vector<std::filesystem::path> opened_paths;
  std::vector<std::filesystem::path> revealed_paths;
  std::optional<std::string> opener_error;

 private:
  template <class T>
  Status record(std::vector<T>& into, const T& what) {
    into.push_back(what);
    if (opener_error) return make_error(*opener_error);
    return ok_status();
  }

  StateRegistry states_;
};

// Collects the replies of one call.
struct Replies {
  std::vector<Result<CommandValue>> got;
  ReplyChannel channel() {
    return [this](Result<CommandValue> reply) { got.push_back(std::move(reply)); };
  }
  // The one reply as JSON, or its rejection message.
  const Json& json() const { return std::get<Json>(got.at(0).value()); }
  const std::string& rejection() const { return got.at(0).error(); }
};

}  // namespace ostrel::test
