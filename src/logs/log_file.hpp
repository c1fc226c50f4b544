#pragma once
// The rotating log file: "<base>.log" in the log folder, one line per record
// "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message\n" in local time. When a line would take the file
// past the size limit, the file moves aside as "<base>_YYYY-MM-DD_HH-MM-SS.log" (with "_001",
// "_002"… added for later rotations within the same second) and a new one is started; only the
// newest rotated files are kept, whatever their names ("<base>_*.log", and "<base>_*.log.bak" that
// earlier versions left).
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "common/log.hpp"
#include "common/result.hpp"

namespace ostrel::logs {

// A wall-clock reading broken into fields.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Local time now; UTC when the system cannot give the local offset.
CivilTime local_time_now();

struct LogFileOptions {
  std::filesystem::path folder;
  std::string base_name = "ostrel";
  std::uint64_t max_bytes = 1'000'000;
  std::size_t keep_rotated = 5;
  std::function<CivilTime()> clock = local_time_now;
  // Failures while running go here with the record they held up (standard error by default).
  std::function<void(std::string_view)> report = nullptr;
};

// "[2026-01-02][09:05:07][INFO][app_lib] message\n". A message's line breaks are written as they
// are; a continuation line that begins with "[" gets one space in front of it.
std::string format_log_line(const CivilTime& time, log::Level level, std::string_view target, std::string_view message);

class LogFile {
 public:
  // Creates the folder, opens the current file for appending, rotates it when it is already at
  // the limit and prunes old rotated files. Fails only when the folder cannot be created or the
  // current file cannot be opened; a rotated file that cannot be renamed or an old one that cannot
  // be deleted is reported and the file is opened anyway.
  static Result<std::unique_ptr<LogFile>> open(LogFileOptions options);

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // Writes one record as one whole line; safe from any thread. Debug and trace are dropped. A
  // failure is reported with the record, and the line stays pending ahead of the next record's
  // (the newest max_bytes of pending lines are kept).
  void write(log::Level level, std::string_view target, std::string_view message);

  const std::filesystem::path& current_path() const { return current_path_; }

 private:
  explicit LogFile(LogFileOptions options);

  Status open_current();
  void close_current();
  Status rotate();
  // Deletes the oldest rotated files until `keep` remain; entries that cannot be deleted are
  // skipped and not counted. Fails only when the folder cannot be listed.
  Status prune(std::size_t keep);
  void hold(const std::string& line);
  void drop_written(std::size_t written);
  void report(std::string_view what, std::string_view error, std::string_view held_back);

  LogFileOptions options_;
  std::filesystem::path current_path_;
  std::mutex mutex_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string pending_;                    // lines not yet written, oldest first, at most max_bytes (plus one line)
  std::deque<std::size_t> pending_sizes_;  // bytes of each record still in pending_
  std::set<std::string> unprunable_;       // names already reported as not deletable
};

}  // namespace ostrel::logs
