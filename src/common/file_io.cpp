/*
 * Reads whole regular files under a size limit, and writes whole files by replacing them. A write
 * first resolves symbolic links to the final file, then writes a hidden temporary beside it with a
 * random name, syncs and closes it, and renames it over the target. remove_stale_temp_files uses
 * the same name prefix to delete temporaries left by interrupted writes.
 */
#include "common/file_io.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

#include "common/os_error.hpp"

namespace ostrel {
namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// ".<name>.tmp"; a random number follows it in each temporary file's name.
std::string temp_prefix_for(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely about chained operator+ here.
  std::string prefix = ".";
  prefix.append(path.filename().string());
  prefix.append(".tmp");
  return prefix;
}

std::string temp_name_for(const std::filesystem::path& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name = temp_prefix_for(path);
  // E.g. config.json gets ".config.json.tmp" plus a number below 10^9, such as
  // ".config.json.tmp48213"; the generator is per thread, so it needs no lock.
  name.append(std::to_string(rng() % 1000000000));
  return name;
}

// Where a write of path lands: path itself, or the end of its chain of symbolic links.
std::filesystem::path write_target(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  // The same bound as the system's own for following links.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) return target;
    auto next = std::filesystem::read_symlink(target, ec);
    if (ec) return target;
    // A relative link target is resolved against the link's own folder, e.g. /a/b pointing to ../c
    // gives /a/../c.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  using Outcome = FileRead::Outcome;
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; O_NOCTTY stops a terminal
  // from becoming the controlling one.
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (f.fd < 0) return {Outcome::failed, last_os_error_text()};
  struct stat info {};
  if (::fstat(f.fd, &info) != 0) return {Outcome::failed, last_os_error_text()};
  if (!S_ISREG(info.st_mode)) return {Outcome::refused, "not a regular file"};
  const auto too_long = [&] { return FileRead{Outcome::refused, fmt::format("longer than {} bytes", max_bytes)}; };
  // The size from fstat is checked first, so an oversized file is refused without reading any of
  // it.
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return too_long();
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {Outcome::failed, last_os_error_text()};
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<size_t>(n) > max_bytes) return too_long();
    out.append(buf, static_cast<size_t>(n));
  }
  return {Outcome::read, std::move(out)};
}

void remove_stale_temp_files(const std::filesystem::path& path) {
  const auto target = write_target(path);
  const std::string prefix = temp_prefix_for(target);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length check spares a file named exactly the prefix; any longer name that starts with
    // the prefix is removed, whatever follows it.
    if (name.size() > prefix.size() && name.starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

Status write_file_atomically(const std::filesystem::path& link_or_file, std::string_view contents) {
  const auto path = write_target(link_or_file);
  const auto temp = path.parent_path() / temp_name_for(path);
  // The temporary's mode of 0600 becomes the file's mode after the rename; the old file's mode is
  // not carried over.
  Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (f.fd < 0) return make_error(last_os_error_text());
  auto fail = [&](int code) -> Status {
    ::close(f.fd);
    f.fd = -1;
    ::unlink(temp.c_str());
    return make_error(os_error_text(code));
  };
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(f.fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is synced before the rename, so after a crash the renamed file does not appear
  // without its data.
  if (::fsync(f.fd) != 0) return fail(errno);
  if (::close(f.fd) != 0) {
    // The descriptor is marked closed first, so Fd does not close it a second time.
    f.fd = -1;
    int code = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(code));
  }
  f.fd = -1;
  // rename replaces the target in one step within the same folder; on failure the temporary is
  // removed and the old file stays.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(code));
  }
  return ok_status();
}

}  // namespace ostrel
