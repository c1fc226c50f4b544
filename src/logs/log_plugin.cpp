/*
 * Opens the log file with default options and makes it the sink, so each logged record goes to
 * LogFile::write.
 */
#include "logs/log_plugin.hpp"

#include <memory>

#include "common/log.hpp"
#include "logs/log_file.hpp"

namespace ostrel::logs {

Status install_log_plugin(const std::filesystem::path& folder) {
  auto file = LogFile::open(LogFileOptions{.folder = folder});
  if (!file) return make_error(file.error());
  // The sink's closure shares ownership of the file, which keeps it open while the sink holds the
  // closure.
  std::shared_ptr<LogFile> target = std::move(*file);
  log::set_sink([target](log::Level level, std::string_view record_target, std::string_view message) {
    target->write(level, record_target, message);
  });
  return ok_status();
}

}  // namespace ostrel::logs
