#pragma once
// The page's log line, the log folder, the support mail and the open-source notices.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/app_handle.hpp"
#include "common/result.hpp"

namespace ostrel::logs {

inline constexpr std::string_view kPageLogTarget = "webview";
// Longest page message kept, in code points.
inline constexpr std::size_t kMaxPageLogChars = 4000;
inline constexpr std::string_view kNoticesFileName = "THIRD_PARTY_NOTICES.txt";

// Writes one record under "webview": "error" and "warn" (exactly) map to their levels, any other
// text to info; the message keeps its first 4,000 code points. Never fails.
Status log_write(const std::string& level, const std::string& message);

// Opens the log folder in the file manager, creating it first. Errors are passed on unchanged.
Status logs_open_dir(AppHandle& app);
Status open_log_folder(AppHandle& app, const Result<std::filesystem::path>& folder);

// Opens a new mail to the support address in the default mail application.
Status logs_open_support_contact(AppHandle& app);
Status open_support_mail(AppHandle& app, std::string_view support_address);
// "mailto:<address>?subject=OSTREL%20support"
std::string support_mail_link(std::string_view support_address);

// Opens THIRD_PARTY_NOTICES.txt from the executable's folder with the default viewer.
Status notices_open(AppHandle& app);
Status open_notices(AppHandle& app, const Result<std::filesystem::path>& resource_folder);

}  // namespace ostrel::logs
