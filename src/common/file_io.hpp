#pragma once
// Whole-file reads and writes. Writes go to a temporary file in the same folder, are flushed and
// renamed over the target, so a crash or a full disk never leaves a truncated file behind.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace ostrel {

struct FileRead {
  enum class Outcome {
    read,     // text holds the whole file
    failed,   // the system refused (missing, no access): text is os_error_text(...)
    refused,  // not a regular file, or longer than the limit: text says which
  };
  Outcome outcome;
  std::string text;
};

// Reads a regular file of at most max_bytes. Opening never blocks: a FIFO or a device in the
// file's place is refused without reading from it.
FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// A symbolic link is written through: the file it points to is replaced, beside itself, and the
// link stays. Error text is os_error_text(...).
Status write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// Removes the temporary files that writes of this file left behind when the process was killed.
void remove_stale_temp_files(const std::filesystem::path& path);

}  // namespace ostrel
