/*
 * Installs a signed update by copying the package into a hidden temporary file beside the target,
 * hashing the bytes as they are written and verifying the signature over that hash. Only after
 * verification is the copy made executable, synced, closed and renamed over the target, after
 * which the folder is synced. Fd owns one descriptor and closes it on scope exit. Every failure
 * after the temporary file exists goes through discard, which unlinks it.
 */
#include "update/executable_swap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/os_error.hpp"

namespace ostrel::update {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands back close's result so a failed close can stop the install; setting -1 keeps the
  // destructor from closing the descriptor a second time.
  int release_close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

Status failed(const std::string& what) { return make_error(what + ": " + last_os_error_text()); }

// write may store fewer bytes than asked, so the loop advances until all are written; EINTR
// retries, and any other error returns false with errno left for the caller's message.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const auto n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies into the temporary file while hashing exactly the bytes written.
Result<Blake2b512> copy_hashed(int from, int to) {
  Prehash hash;
  std::vector<char> buffer(1 << 16);
  while (true) {
    const auto n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error("cannot read the update package: " + last_os_error_text());
    }
    if (n == 0) break;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(n))) {
      return make_error("cannot write the new application: " + last_os_error_text());
    }
    // Hashing only after a successful write keeps the hash equal to the bytes in the temporary
    // file.
    hash.update(buffer.data(), static_cast<std::size_t>(n));
  }
  return hash.finish();
}

}  // namespace

Status install_verified(const std::filesystem::path& package, const std::filesystem::path& target,
                        const Signature& signature, const PublicKey& key) {
  Fd source(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return failed("cannot read the update package");

  // A bare file name has an empty parent; using "." keeps the temporary file in the target's own
  // folder, so the rename stays within one file system.
  const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  // For /opt/app/ostrel this gives /opt/app/.ostrel.update-XXXXXX, whose six X's mkostemp replaces
  // in place, which is why temp_name is a mutable string.
  std::string temp_name = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  Fd temp(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (temp.get() < 0) return failed("cannot write into the application's folder " + folder.string());

  auto discard = [&temp_name](Status status) {
    ::unlink(temp_name.c_str());
    return status;
  };

  auto hash = copy_hashed(source.get(), temp.get());
  if (!hash) return discard(make_error(hash.error()));
  // Verified from the bytes that were written: what runs next is what was checked.
  if (auto verified = verify_prehashed(*hash, signature, key); !verified) return discard(verified);

  if (::fchmod(temp.get(), 0755) != 0) return discard(failed("cannot make the new application executable"));
  if (::fsync(temp.get()) != 0) return discard(failed("cannot write the new application"));
  // Errors of delayed writes can surface only at close, so it is checked before the rename.
  if (temp.release_close() != 0) return discard(failed("cannot write the new application"));
  if (::rename(temp_name.c_str(), target.c_str()) != 0) return discard(failed("cannot replace the application"));

  // The rename itself reaches the disk with the folder.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened or synced does not fail the install, since the rename has
  // already taken place.
  if (dir.get() >= 0) ::fsync(dir.get());
  return ok_status();
}

}  // namespace ostrel::update
