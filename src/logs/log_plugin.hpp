#pragma once
// The log plug-in: one file target in the log folder ("ostrel.log", level Info, local time,
// 1,000,000-byte files, five rotated files kept) that receives every record of ostrel::log.
#include <filesystem>

#include "common/result.hpp"

namespace ostrel::logs {

// Opens the log file in the folder and makes it the logging facility's sink. Fails, leaving the
// sink as it was, when the folder cannot be created or ostrel.log cannot be opened.
Status install_log_plugin(const std::filesystem::path& folder);

}  // namespace ostrel::logs

namespace ostrel {
using logs::install_log_plugin;
}  // namespace ostrel
