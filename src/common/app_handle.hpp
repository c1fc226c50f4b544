#pragma once
// What command bodies and handlers may ask of the application. The shell implements it on Qt;
// tests implement it with plain recorders.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "common/state_registry.hpp"
#include "common/strict_json.hpp"

namespace ostrel {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual StateRegistry& states() = 0;
  virtual std::string version() const = 0;  // "0.1.1"

  // Host-to-page event. Safe from any thread; events and replies reach the page in the order
  // they were produced and never block the caller on the main thread.
  virtual void emit_event(const std::string& name, const Json& payload) = 0;

  // Opener: no shell is involved. The error text is the opener's own. Each call waits a few
  // seconds at most for the opener's exit status: call them from the pool (run_async).
  virtual Status open_url(const std::string& url) = 0;
  virtual Status open_path(const std::filesystem::path& path) = 0;
  virtual Status reveal_path(const std::filesystem::path& path) = 0;

  // The asynchronous runtime's pool for blocking work. The task must not throw (wrap it in
  // panic::guard); it answers its call through the reply channel it captured.
  virtual void run_async(std::function<void()> task) = 0;
};

}  // namespace ostrel
