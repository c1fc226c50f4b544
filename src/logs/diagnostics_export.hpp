#pragma once
// The diagnostics export: the text the page hands over is saved as a new file in Downloads,
// after a UTF-8 byte-order mark, and shown in the file manager.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/app_handle.hpp"
#include "common/result.hpp"
#include "logs/utc_time_text.hpp"

namespace ostrel::logs {

inline constexpr std::size_t kMaxDiagnosticsBytes = 8'388'608;

// "OSTREL-diagnostics-20261212T103237.123456700Z.txt"
std::string diagnostics_file_name(SystemTime now);

// The blocking work: checks the size, creates the folder and writes the file. Returns its path.
Result<std::filesystem::path> write_diagnostics_file(const std::filesystem::path& download_folder,
                                                     std::string_view contents, SystemTime now);

// The command: resolves Downloads, writes the file on the pool and reveals it. A failed reveal
// only logs a warning.
Status logs_export_diagnostics(AppHandle& app, const std::string& contents);
Status export_diagnostics_to(AppHandle& app, const Result<std::filesystem::path>& download_folder,
                             std::string_view contents);

}  // namespace ostrel::logs
