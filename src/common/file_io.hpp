#pragma once
// Whole-file reads and writes. Writes go to a temporary file in the same folder, are flushed and
// renamed over the target, so a crash or a full disk never leaves a truncated file behind.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace ostrel {

// Error text is os_error_text(...).
Result<std::string> read_file(const std::filesystem::path& path);
Status write_file_atomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace ostrel
