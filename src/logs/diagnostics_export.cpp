/*
 * Saves the page's diagnostics text as a new file in the download folder and reveals it.
 * export_diagnostics_to runs write_diagnostics_file inside panic::guard, so a thrown exception
 * becomes an error result instead of escaping. write_diagnostics_file checks the size, creates the
 * folder, then writes a UTF-8 byte-order mark followed by the contents.
 */
#include "logs/diagnostics_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/log.hpp"
#include "common/panic.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Loops because write may take fewer bytes than asked: a signal interruption is retried, and any
// other failure returns false.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string diagnostics_file_name(SystemTime now) { return "OSTREL-diagnostics-" + compact_utc_nanos(now) + ".txt"; }

Result<fs::path> write_diagnostics_file(const fs::path& download_folder, std::string_view contents, SystemTime now) {
  // The limit counts the contents only; the three-byte mark comes on top of it.
  if (contents.size() > kMaxDiagnosticsBytes) return make_error("診断情報が大きすぎます");
  std::error_code ec;
  fs::create_directories(download_folder, ec);
  if (ec) return make_error("ダウンロード先を作成できませんでした");
  const fs::path path = download_folder / diagnostics_file_name(now);
  // The name is new to the nanosecond; a link standing in its place is not followed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return make_error("診断情報を保存できませんでした");
  const bool written = write_all(fd, kByteOrderMark) && write_all(fd, contents);
  // A failed close can be the first report of a failed write (a full disk on a network folder).
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) return make_error("診断情報の書き込みに失敗しました");
  return path;
}

Status export_diagnostics_to(AppHandle& app, const Result<fs::path>& download_folder, std::string_view contents) {
  if (!download_folder) return make_error("ダウンロード先を取得できませんでした");
  std::optional<Result<fs::path>> saved;
  const bool completed = panic::guard("logs_export_diagnostics", [&] {
    saved.emplace(write_diagnostics_file(*download_folder, contents, std::chrono::system_clock::now()));
  });
  // saved stays empty only when the guard caught an exception before emplace finished.
  if (!completed || !saved) return make_error("診断情報の保存に失敗しました");
  if (!*saved) return make_error(saved->error());
  // A failed reveal still returns success, because the file is already saved.
  if (!app.reveal_path(saved->value())) {
    log::warn("app_lib::logs", "診断情報は保存しましたが、ファイルの選択表示に失敗しました");
  }
  return ok_status();
}

Status logs_export_diagnostics(AppHandle& app, const std::string& contents) {
  return export_diagnostics_to(app, AppPaths::download_dir(), contents);
}

}  // namespace ostrel::logs
