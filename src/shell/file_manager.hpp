#pragma once
// Shows a file selected in the desktop's file manager, through the file-manager interface that
// file managers offer on the session bus (org.freedesktop.FileManager1).
#include <filesystem>

#include "common/result.hpp"

namespace ostrel::shell {

// Where no file manager answers, the file's folder is opened instead and the error still says
// why the file could not be shown selected.
Status reveal_in_file_manager(const std::filesystem::path& file);

}  // namespace ostrel::shell
