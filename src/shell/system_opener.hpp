#pragma once
// Opens addresses, files and folders with the user's default handler: xdg-open, started with an
// argument list, never through a shell.
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace ostrel::shell {

Status open_with_system(const std::string& target);
Status open_path_with_system(const std::filesystem::path& path);
// Opens the folder that holds the file.
Status reveal_with_system(const std::filesystem::path& path);

}  // namespace ostrel::shell
