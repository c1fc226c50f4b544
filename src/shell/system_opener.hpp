#pragma once
// Opens addresses, files and folders with the user's default handler: xdg-open, started with an
// argument list, never through a shell. Each call waits for the opener's exit status, at most
// kOpenerWait: an opener still running then (a handler kept in the foreground) counts as opened.
// Blocking: call from a pool thread, never from the main thread.
#include <chrono>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace ostrel::shell {

inline constexpr std::chrono::milliseconds kOpenerWait{5000};

Status open_with_system(const std::string& target);
Status open_path_with_system(const std::filesystem::path& path);
// Opens the folder that holds the file.
Status reveal_with_system(const std::filesystem::path& path);

}  // namespace ostrel::shell
