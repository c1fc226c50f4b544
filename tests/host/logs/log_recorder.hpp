/*
 * LogRecorder sets the global sink in its constructor to a lambda that captures `this`, and clears
 * it in its destructor. A recorder therefore must outlive the logging it captures, and only one
 * should be live at a time.
 */
#pragma once
// Installs itself as the logging facility's sink for one test and keeps every record.
#include <mutex>
#include <string>
#include <vector>

#include "common/log.hpp"

namespace ostrel::test {

struct LogRecord {
  log::Level level;
  std::string target;
  std::string message;
};

class LogRecorder {
 public:
  LogRecorder() {
    // The sink may be called from any thread, so each record is appended under the mutex.
    log::set_sink([this](log::Level level, std::string_view target, std::string_view message) {
      std::lock_guard lock(mutex_);
      records_.push_back({level, std::string(target), std::string(message)});
    });
  }
  // Copying is deleted because the installed lambda holds this object's address; deleting the copy
  // also suppresses the implicit move.
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;
  ~LogRecorder() { log::set_sink(nullptr); }

  // Returns a copy taken under the lock, so callers can inspect records while other threads still
  // log.
  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

}  // namespace ostrel::test
