#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/log.hpp"
#include "shell/deep_link.hpp"
#include "shell/handover.hpp"
#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {
namespace {

// A start that races the running instance's own start may find the lock before the socket, and a
// connection dropped during a burst of others is tried again: both within this window.
constexpr int kConnectWindowMs = 5000;
// The running instance may be busy for a few seconds (stopping a capture) before it answers.
constexpr int kAckTimeoutMs = 30000;
constexpr int kClientTimeoutMs = 10000;
// What one read of a pending connection takes at most; Qt buffers no more than this per socket.
constexpr qint64 kReadChunk = 64 * 1024;
// A start that has just created its lock file takes the file's lock a moment later.
constexpr unsigned long kLockSettleMs = 50;

bool peer_is_same_user(const QLocalSocket& socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

// Whether some process holds the lock file: QLockFile keeps an flock on it for as long as it
// holds it, and the kernel releases that when the process ends, however it ends. Anything other
// than a regular file counts as held: it is not ours to remove.
bool lock_file_is_held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno != ENOENT;
  struct stat st {};
  bool held = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);  // releases our own flock, if we took it
  return held;
}

bool lock_file_is_abandoned(const std::string& path) {
  if (lock_file_is_held(path)) return false;
  QThread::msleep(kLockSettleMs);
  return !lock_file_is_held(path);
}

// An empty folder where a file of ours goes (left by hand or by another program) is removed;
// QLocalServer::removeServer and QLockFile remove files only.
void remove_if_empty_folder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::rmdir(path.c_str());
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct Attempt {
  Status status;
  bool retry = false;  // the running instance may take it on a new connection
};

Attempt try_hand_over(const QString& socket_path, const std::string& frame) {
  QLocalSocket socket;
  socket.connectToServer(socket_path);
  if (!socket.waitForConnected(1000)) {
    return {make_error("cannot reach the running instance at " + socket_path.toStdString() + ": " +
                       socket.errorString().toStdString()),
            true};
  }
  socket.write(frame.data(), static_cast<qint64>(frame.size()));
  if (!socket.waitForBytesWritten(kAckTimeoutMs)) {
    const bool dropped = socket.error() == QLocalSocket::PeerClosedError;
    return {make_error("cannot hand over to the running instance: " + socket.errorString().toStdString()), dropped};
  }
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kAckTimeoutMs)) {
      // Closed without an answer: dropped to make room for others, never handled.
      const bool dropped = socket.error() == QLocalSocket::PeerClosedError;
      return {make_error("the running instance did not answer: " + socket.errorString().toStdString()), dropped};
    }
  }
  char ack = 0;
  socket.read(&ack, 1);
  if (ack != kHandoverAck) return {make_error("the running instance answered with an unknown byte"), false};
  return {ok_status(), false};
}

Status hand_over(const QString& socket_path, const std::string& frame) {
  QElapsedTimer timer;
  timer.start();
  while (true) {
    auto attempt = try_hand_over(socket_path, frame);
    if (attempt.status || !attempt.retry || timer.elapsed() > kConnectWindowMs) return attempt.status;
    QThread::msleep(100);
  }
}

}  // namespace

SingleInstancePlugin::SingleInstancePlugin(Callback callback) : callback_(std::move(callback)) {}
SingleInstancePlugin::~SingleInstancePlugin() = default;

bool SingleInstancePlugin::take_lock(const std::string& lock_path) {
  if (lock_->tryLock(0)) return true;
  if (lock_->error() != QLockFile::LockFailedError) return false;
  // Nobody holds it: an instance that is gone left it, or it is not a lock file at all (empty,
  // garbage, a folder). Take it over; a lock that a running process holds stays as it is.
  remove_if_empty_folder(lock_path);
  if (lock_file_is_abandoned(lock_path)) lock_->removeStaleLockFile();
  return lock_->tryLock(0);
}

Status SingleInstancePlugin::setup(App& app) {
  // Qt creates the runtime folder user-only when $XDG_RUNTIME_DIR is unset, and checks its mode.
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return make_error("cannot find the runtime folder for the single-instance lock");
  const QString id = QString::fromStdString(app.config().identifier);
  const std::string lock_path = QDir(dir).filePath(id + "-sim.lock").toStdString();
  const QString socket_path = QDir(dir).filePath(id + "-sis");

  lock_ = std::make_unique<QLockFile>(QString::fromStdString(lock_path));
  lock_->setStaleLockTime(0);  // the age of a lock says nothing: only a lock nobody holds is stale
  if (take_lock(lock_path)) return listen(app, socket_path.toStdString());
  if (lock_->error() != QLockFile::LockFailedError) {
    return make_error("cannot take the single-instance lock " + lock_path + "; if Ostrel is not running, remove it");
  }

  Handover handover;
  handover.cwd = QDir::currentPath().toStdString();
  for (const QString& a : QCoreApplication::arguments()) handover.args.push_back(a.toStdString());
  // The running instance refuses a larger message unread; say why instead of "Remote closed".
  const std::string frame = encode_handover(handover);
  if (frame.size() - 4 > kMaxHandoverBytes) {
    return make_error("cannot hand over to the running instance: the arguments are too large (" +
                      std::to_string(frame.size() - 4) + " bytes, at most " + std::to_string(kMaxHandoverBytes) + ")");
  }
  auto status = hand_over(socket_path, frame);
  if (!status) {
    qint64 pid = 0;
    QString host, program;
    const std::string holder =
        lock_->getLockInfo(&pid, &host, &program) ? " (the lock names process " + std::to_string(pid) + ")" : "";
    return make_error(status.error() + "; if Ostrel is not running, remove " + lock_path + holder);
  }
  app.exit(0);
  return ok_status();
}

Status SingleInstancePlugin::listen(App& app, const std::string& path) {
  const QString socket_path = QString::fromStdString(path);
  // We hold the lock, so whatever is left at the socket path belongs to no running instance.
  remove_if_empty_folder(path);
  QLocalServer::removeServer(socket_path);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socket_path)) {
    std::string message = "cannot listen on " + path + ": " + server_->errorString().toStdString();
    if (exists(path)) message += "; remove " + path + " (Ostrel is not running)";
    return make_error(message);
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                   [this, &app] { guard_main("single-instance connection", [&] { accept_connections(app); }); });
  return ok_status();
}

void SingleInstancePlugin::accept_connections(App& app) {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peer_is_same_user(*socket)) {
      socket->abort();
      continue;
    }
    const HandoverInbox::Id id = next_id_++;
    // Pending connections are few and hold little: the oldest give way to newer ones.
    for (HandoverInbox::Id dropped : inbox_.open(id)) drop(dropped);
    sockets_[id] = socket;
    socket->setReadBufferSize(kReadChunk);
    QObject::connect(socket, &QLocalSocket::disconnected, server_.get(), [this, id] {
      inbox_.close(id);
      sockets_.erase(id);
    });
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                     [this, &app, id] { guard_main("single-instance message", [&] { read_from(app, id); }); });
    // A second start writes its whole message as soon as it connects: it is often here already.
    read_from(app, id);
  }
}

void SingleInstancePlugin::read_from(App& app, HandoverInbox::Id id) {
  auto it = sockets_.find(id);
  if (it == sockets_.end()) return;
  QLocalSocket* socket = it->second;
  while (std::size_t wanted = inbox_.wanted(id)) {
    const QByteArray bytes = socket->read(std::min<qint64>(static_cast<qint64>(wanted), kReadChunk));
    if (bytes.isEmpty()) return;
    auto received = inbox_.receive(id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (HandoverInbox::Id dropped : received.dropped) drop(dropped);
    if (!received.message) {
      // Once setup has opened the log, a bad hand-over belongs there rather than on stderr.
      if (log::enabled(log::Level::warn)) {
        log::warn("app_lib", "hand-over refused: " + received.message.error());
      } else {
        std::fprintf(stderr, "ostrel: %s\n", received.message.error().c_str());
      }
      drop(id);
      return;
    }
    if (!received.message->has_value()) continue;
    const Handover& handover = **received.message;
    if (auto deep_link = app.plugins().get<DeepLinkPlugin>()) deep_link->handle_cli_arguments(app, handover.args);
    if (callback_) callback_(app, handover.args, handover.cwd);
    socket->write(&kHandoverAck, 1);
    socket->flush();
    socket->disconnectFromServer();
    return;
  }
}

void SingleInstancePlugin::drop(HandoverInbox::Id id) {
  inbox_.close(id);
  auto it = sockets_.find(id);
  if (it == sockets_.end()) return;
  QLocalSocket* socket = it->second;
  sockets_.erase(it);
  socket->abort();
  socket->deleteLater();
}

}  // namespace ostrel::shell
