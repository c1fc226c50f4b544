#include "logs/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/os_error.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;

std::string_view level_text(log::Level level) {
  switch (level) {
    case log::Level::error:
      return "ERROR";
    case log::Level::warn:
      return "WARN";
    default:
      return "INFO";
  }
}

constexpr std::string_view kLogSuffix = ".log";
// Left by earlier versions beside a rotated file whose name was taken.
constexpr std::string_view kBackupSuffix = ".log.bak";
constexpr int kMaxRotationsPerSecond = 1000;

// "<base>_YYYY-MM-DD_HH-MM-SS": the rotated names of one second begin with it.
std::string rotated_stem(const std::string& base, const CivilTime& t) {
  return fmt::format("{}_{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", base, t.year, t.month, t.day, t.hour, t.minute,
                     t.second);
}

// "<stem>.log" for the first rotation of a second, then "<stem>_001.log" and so on: three digits
// keep byte order the order of age.
std::string rotated_name(std::string_view stem, int repeat) {
  if (repeat == 0) return fmt::format("{}{}", stem, kLogSuffix);
  return fmt::format("{}_{:03}{}", stem, repeat, kLogSuffix);
}

// One past the highest number that this second's rotated names in the folder use (the plain name
// counts as 0), so that a name freed by pruning is not taken again out of order.
int next_repeat(const fs::path& folder, std::string_view stem) {
  int next = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(stem)) continue;
    std::string_view rest = std::string_view(name).substr(stem.size());
    int repeat = 0;
    if (rest.starts_with('_')) {
      rest.remove_prefix(1);
      const auto digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
      if (digits == 0 || digits > 3) continue;
      repeat = std::stoi(std::string(rest.substr(0, digits)));
      rest.remove_prefix(digits);
    }
    if (rest == kLogSuffix || rest == kBackupSuffix) next = std::max(next, repeat + 1);
  }
  return next;
}

// A line break inside a message continues the record on the next line of the file; one that
// begins with "[" gets a space in front, so that no continuation reads as a record of its own.
std::string continued_lines(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    out += c;
    const bool breaks = c == '\n' || (c == '\r' && (i + 1 == message.size() || message[i + 1] != '\n'));
    if (breaks && i + 1 < message.size() && message[i + 1] == '[') out += ' ';
  }
  return out;
}

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void report_to_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

CivilTime local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  if (::localtime_r(&now, &fields) == nullptr) ::gmtime_r(&now, &fields);
  return CivilTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                   fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

std::string format_log_line(const CivilTime& t, log::Level level, std::string_view target, std::string_view message) {
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n", t.year, t.month, t.day, t.hour, t.minute,
                     t.second, level_text(level), target, continued_lines(message));
}

LogFile::LogFile(LogFileOptions options)
    : options_(std::move(options)), current_path_(options_.folder / (options_.base_name + ".log")) {
  if (!options_.clock) options_.clock = local_time_now;
  if (!options_.report) options_.report = report_to_stderr;
}

LogFile::~LogFile() { close_current(); }

Result<std::unique_ptr<LogFile>> LogFile::open(LogFileOptions options) {
  std::unique_ptr<LogFile> file(new LogFile(std::move(options)));
  std::error_code ec;
  fs::create_directories(file->options_.folder, ec);
  if (ec) {
    return make_error(
        fmt::format("cannot create log folder {}: {}", file->options_.folder.string(), os_error_text(ec)));
  }
  if (auto opened = file->open_current(); !opened) {
    return make_error(fmt::format("cannot open log file {}: {}", file->current_path_.string(), opened.error()));
  }
  // Trouble with old files must not keep the application from starting.
  if (file->size_ >= file->options_.max_bytes) {
    auto rotated = file->rotate();
    if (!rotated) file->report("cannot rotate the log file", rotated.error(), "");
    if (file->fd_ < 0) {
      if (auto reopened = file->open_current(); !reopened) {
        return make_error(fmt::format("cannot open log file {}: {}", file->current_path_.string(), reopened.error()));
      }
    }
  }
  if (auto pruned = file->prune(file->options_.keep_rotated); !pruned) {
    file->report("cannot prune old log files", pruned.error(), "");
  }
  return file;
}

void LogFile::write(log::Level level, std::string_view target, std::string_view message) {
  if (level > log::Level::info) return;
  std::lock_guard lock(mutex_);
  const std::string line = format_log_line(options_.clock(), level, target, message);
  hold(line);
  if (fd_ < 0) {
    if (auto opened = open_current(); !opened) return report("cannot open the log file", opened.error(), line);
  }
  if (size_ != 0 && size_ + pending_.size() > options_.max_bytes) {
    if (auto rotated = rotate(); !rotated) return report("cannot rotate the log file", rotated.error(), line);
  }
  // One write for the whole text keeps lines whole; a short write continues where it stopped.
  std::size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string error = last_os_error_text();
      drop_written(written);
      size_ += written;
      return report("cannot write the log file", error, line);
    }
    written += static_cast<std::size_t>(n);
  }
  size_ += written;
  pending_.clear();
  pending_sizes_.clear();
}

// While nothing can be written, the oldest held-back records make room: at most one file's worth
// is kept.
void LogFile::hold(const std::string& line) {
  while (!pending_sizes_.empty() && pending_.size() + line.size() > options_.max_bytes) {
    pending_.erase(0, pending_sizes_.front());
    pending_sizes_.pop_front();
  }
  pending_ += line;
  pending_sizes_.push_back(line.size());
}

void LogFile::drop_written(std::size_t written) {
  pending_.erase(0, written);
  while (written > 0 && !pending_sizes_.empty()) {
    const std::size_t part = std::min(written, pending_sizes_.front());
    pending_sizes_.front() -= part;
    written -= part;
    if (pending_sizes_.front() == 0) pending_sizes_.pop_front();
  }
}

Status LogFile::open_current() {
  close_current();
  const int fd = ::open(current_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return make_error(last_os_error_text());
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const std::string error = last_os_error_text();
    ::close(fd);
    return make_error(error);
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return ok_status();
}

void LogFile::close_current() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

// The current file is opened again whatever happened before, so that a failed rotation leaves a
// file to write into; the first failure is the result.
Status LogFile::rotate() {
  close_current();
  Status result = ok_status();
  if (entry_exists(current_path_)) {
    result = [&]() -> Status {
      if (auto pruned = prune(options_.keep_rotated > 0 ? options_.keep_rotated - 1 : 0); !pruned) return pruned;
      // Taken names are left alone: every rotated file keeps a name that pruning counts.
      const std::string stem = rotated_stem(options_.base_name, options_.clock());
      fs::path target;
      for (int repeat = next_repeat(options_.folder, stem); repeat < kMaxRotationsPerSecond; ++repeat) {
        fs::path candidate = options_.folder / rotated_name(stem, repeat);
        if (!entry_exists(candidate)) {
          target = std::move(candidate);
          break;
        }
      }
      if (target.empty()) {
        return make_error(fmt::format("cannot rename {}: every rotated name of this second is taken",
                                      current_path_.filename().string()));
      }
      std::error_code ec;
      fs::rename(current_path_, target, ec);
      if (ec) {
        return make_error(fmt::format("cannot rename {} to {}: {}", current_path_.filename().string(),
                                      target.filename().string(), os_error_text(ec)));
      }
      return ok_status();
    }();
  }
  auto reopened = open_current();
  if (!result) return result;
  return reopened;
}

Status LogFile::prune(std::size_t keep) {
  struct Rotated {
    std::string key;  // the date key: the text between "<base>_" and the suffix
    bool backup;      // ".log.bak": older than the ".log" of the same key
    fs::path path;
  };
  const std::string prefix = options_.base_name + "_";
  std::vector<Rotated> rotated;  // in listing order
  std::error_code ec;
  for (fs::directory_iterator it(options_.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    for (const std::string_view suffix : {kLogSuffix, kBackupSuffix}) {
      if (name.size() < prefix.size() + suffix.size() || !name.ends_with(suffix)) continue;
      rotated.push_back(Rotated{name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()),
                                suffix == kBackupSuffix, it->path()});
    }
  }
  if (ec) return make_error(fmt::format("cannot list {}: {}", options_.folder.string(), os_error_text(ec)));
  // With the fixed-width dated names, byte order of the keys is the order of age.
  std::stable_sort(rotated.begin(), rotated.end(), [](const Rotated& a, const Rotated& b) {
    return a.key != b.key ? a.key < b.key : a.backup && !b.backup;
  });
  // An entry that cannot be deleted (a folder with content named like a rotated file, say) stays
  // where it is and out of the count, reported once: stopping here would stop every later
  // rotation, and with it all logging.
  std::size_t counted = rotated.size();
  for (std::size_t i = 0; i < rotated.size() && counted > keep; ++i, --counted) {
    fs::remove(rotated[i].path, ec);
    if (ec && unprunable_.insert(rotated[i].path.filename().string()).second) {
      report("leaves an old entry in place",
             fmt::format("cannot delete {}: {}", rotated[i].path.filename().string(), os_error_text(ec)), "");
    }
  }
  return ok_status();
}

void LogFile::report(std::string_view what, std::string_view error, std::string_view held_back) {
  std::string text = fmt::format("{} {}: {}\n", current_path_.string(), what, error);
  if (!held_back.empty()) text += fmt::format("record kept for later: {}", held_back);
  options_.report(text);
}

}  // namespace ostrel::logs
