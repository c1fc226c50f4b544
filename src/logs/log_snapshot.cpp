#include "logs/log_snapshot.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "common/app_paths.hpp"
#include "common/panic.hpp"
#include "logs/utf8_text.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProduct = "ostrel";
constexpr std::string_view kLogExtension = ".log";

struct LogEntry {
  fs::path path;
  timespec modified{};
};

bool newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A snapshot taken while the log rotates tries again with a fresh listing; the last try takes the
// files that are still there.
constexpr int kSnapshotAttempts = 5;

struct Listing {
  std::vector<LogEntry> files;  // every qualifying regular file, in listing order
  bool vanished = false;        // an entry went away between the listing and its metadata
};

// Lists the folder without creating it: nullopt when it does not exist.
Result<std::optional<Listing>> list_log_files(const fs::path& log_folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(log_folder.c_str()));
  if (!dir) {
    if (errno == ENOENT) return std::optional<Listing>();
    return make_error("診断情報を読み取れませんでした");
  }
  Listing listing;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return make_error("診断情報の一覧を読み取れませんでした");
      break;
    }
    // Names are bytes here; one that is not UTF-8 cannot match, since U+FFFD is not allowed.
    if (!is_snapshot_log_name(to_valid_utf8(entry->d_name))) continue;
    const fs::path path = log_folder / entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      // Renamed or pruned by a rotation since it was listed.
      if (errno == ENOENT) {
        listing.vanished = true;
        continue;
      }
      return make_error("診断情報のファイルを確認できませんでした");
    }
    // Folders and links are skipped; so are sockets and pipes, which could block the read.
    if (!S_ISREG(info.st_mode)) continue;
    listing.files.push_back(LogEntry{path, info.st_mtim});
  }
  return std::optional<Listing>(std::move(listing));
}

std::vector<fs::path> sorted_paths(const std::vector<LogEntry>& files) {
  std::vector<fs::path> paths;
  for (const auto& file : files) paths.push_back(file.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Reads from the start up to the limit or the end of the file, whichever comes first; nullopt
// when the file is no longer there.
Result<std::optional<std::string>> read_head(const fs::path& path) {
  // O_NOFOLLOW: the entry was a regular file when listed; a link put in its place is not followed.
  // O_NONBLOCK: nor can something else put there hold the snapshot up.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return make_error("診断情報のファイルを開けませんでした");
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return make_error("診断情報のファイルを開けませんでした");
  std::string bytes(kSnapshotMaxFileBytes, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error("診断情報のファイルを読み取れませんでした");
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

bool is_snapshot_log_name(std::string_view name) {
  if (name.size() <= kProduct.size() || name.substr(0, kProduct.size()) != kProduct) return false;
  std::string_view rest = name.substr(kProduct.size());
  if (rest == kLogExtension) return true;
  if (rest.front() != '_' && rest.front() != '.') return false;
  rest.remove_prefix(1);
  if (rest.size() <= kLogExtension.size() || !rest.ends_with(kLogExtension)) return false;
  rest.remove_suffix(kLogExtension.size());
  return std::all_of(rest.begin(), rest.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'; });
}

Result<std::string> build_log_snapshot(const fs::path& log_folder, std::string_view version, SystemTime now) {
  const std::string header = fmt::format("OSTREL diagnostics\r\nVersion: {}\r\nOS: {}\r\nCreated: {}\r\n\r\n", version,
                                         "linux", rfc3339_utc(now));
  // The log plug-in renames and deletes files while this runs: a try that lost a file, or after
  // which the folder holds other names than it listed, starts again.
  for (int attempt = 1;; ++attempt) {
    const bool last = attempt == kSnapshotAttempts;
    auto listing = list_log_files(log_folder);
    if (!listing) return make_error(listing.error());
    if (!*listing) return header + "No log files available.\r\n";
    if ((*listing)->vanished && !last) continue;

    // Newest first; equal times in ascending path order.
    std::vector<LogEntry> entries = (*listing)->files;
    std::stable_sort(entries.begin(), entries.end(), [](const LogEntry& a, const LogEntry& b) {
      if (!same_time(a.modified, b.modified)) return newer(a.modified, b.modified);
      return a.path.compare(b.path) < 0;
    });
    if (entries.size() > kSnapshotMaxFiles) entries.resize(kSnapshotMaxFiles);

    std::string text = header;
    bool vanished = false;
    for (auto it = entries.rbegin(); it != entries.rend() && (last || !vanished); ++it) {
      auto bytes = read_head(it->path);
      if (!bytes) return make_error(bytes.error());
      if (!*bytes) {
        vanished = true;
        continue;
      }
      text += fmt::format("--- {} ---\r\n", to_valid_utf8(it->path.filename().native()));
      text += to_valid_utf8(**bytes);
      text += "\r\n\r\n";
    }
    if (last) return text;
    if (vanished) continue;
    auto after = list_log_files(log_folder);
    if (after && *after && !(*after)->vanished && sorted_paths((*after)->files) == sorted_paths((*listing)->files)) {
      return text;
    }
  }
}

Result<std::string> logs_read_snapshot(AppHandle& app) {
  auto folder = AppPaths::log_dir();
  if (!folder) return make_error("ログの保存先を取得できませんでした");
  const std::string version = app.version();
  // The caller already runs this on the pool; a body that ends abnormally still gets its own text.
  std::optional<Result<std::string>> out;
  const bool completed = panic::guard("logs_read_snapshot", [&] {
    out.emplace(build_log_snapshot(*folder, version, std::chrono::system_clock::now()));
  });
  if (!completed || !out) return make_error("診断情報の読み取りに失敗しました");
  return std::move(*out);
}

}  // namespace ostrel::logs
