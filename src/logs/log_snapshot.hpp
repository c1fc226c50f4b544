#pragma once
// The log snapshot: the newest log files of the log folder gathered into one text, headed by the
// version, the operating system and the time, for the diagnostics export.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/app_handle.hpp"
#include "common/result.hpp"
#include "logs/utc_time_text.hpp"

namespace ostrel::logs {

inline constexpr std::size_t kSnapshotMaxFiles = 6;
inline constexpr std::uint64_t kSnapshotMaxFileBytes = 1'100'000;

// Whether a file name is the current log file or a rotated one: "ostrel.log", or "ostrel" then
// "_" or ".", then one or more of 0-9 "-" "." "_", then ".log". Case-sensitive.
bool is_snapshot_log_name(std::string_view name);

// The blocking work: lists the folder (never creating it) and reads the six newest log files,
// oldest first. A file that a rotation renames or deletes meanwhile makes it list again (a few
// times; the last try leaves such a file out). Fails with one fixed message; nothing partial is
// returned.
Result<std::string> build_log_snapshot(const std::filesystem::path& log_folder, std::string_view version,
                                       SystemTime now);

// The command: resolves the log folder and runs the blocking work. Runs on the pool.
Result<std::string> logs_read_snapshot(AppHandle& app);

}  // namespace ostrel::logs
