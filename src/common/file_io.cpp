#include "common/file_io.hpp"

#include <fcntl.h>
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

std::string temp_name_for(const std::filesystem::path& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  // Appended piece by piece: GCC 12 at -O3 warns falsely about chained operator+ here.
  std::string name = ".";
  name.append(path.filename().string());
  name.append(".tmp");
  name.append(std::to_string(rng() % 1000000000));
  return name;
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return make_error(last_os_error_text());
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(last_os_error_text());
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view contents) {
  const auto temp = path.parent_path() / temp_name_for(path);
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
  if (::fsync(f.fd) != 0) return fail(errno);
  if (::close(f.fd) != 0) {
    f.fd = -1;
    int code = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(code));
  }
  f.fd = -1;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(code));
  }
  return ok_status();
}

}  // namespace ostrel
