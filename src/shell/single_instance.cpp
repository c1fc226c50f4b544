#include "shell/single_instance.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

#include "shell/deep_link.hpp"
#include "shell/handover.hpp"
#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {
namespace {

// A start that races the running instance's own start may find the lock before the socket.
constexpr int kConnectWindowMs = 5000;
// The running instance may be busy for a few seconds (stopping a capture) before it answers.
constexpr int kAckTimeoutMs = 30000;
constexpr int kClientTimeoutMs = 10000;

bool peer_is_same_user(const QLocalSocket& socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

Status hand_over(const QString& socket_path, const Handover& handover) {
  // The running instance refuses a larger message unread; say why instead of "Remote closed".
  const std::string frame = encode_handover(handover);
  if (frame.size() - 4 > kMaxHandoverBytes) {
    return make_error("cannot hand over to the running instance: the arguments are too large (" +
                      std::to_string(frame.size() - 4) + " bytes, at most " + std::to_string(kMaxHandoverBytes) + ")");
  }
  QLocalSocket socket;
  QElapsedTimer timer;
  timer.start();
  while (true) {
    socket.connectToServer(socket_path);
    if (socket.waitForConnected(1000)) break;
    if (timer.elapsed() > kConnectWindowMs) {
      return make_error("cannot reach the running instance at " + socket_path.toStdString() + ": " +
                        socket.errorString().toStdString());
    }
    QThread::msleep(100);
  }
  socket.write(frame.data(), static_cast<qint64>(frame.size()));
  if (!socket.waitForBytesWritten(kAckTimeoutMs)) {
    return make_error("cannot hand over to the running instance: " + socket.errorString().toStdString());
  }
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kAckTimeoutMs)) {
      return make_error("the running instance did not answer: " + socket.errorString().toStdString());
    }
  }
  char ack = 0;
  socket.read(&ack, 1);
  if (ack != kHandoverAck) return make_error("the running instance answered with an unknown byte");
  return ok_status();
}

}  // namespace

SingleInstancePlugin::SingleInstancePlugin(Callback callback) : callback_(std::move(callback)) {}
SingleInstancePlugin::~SingleInstancePlugin() = default;

Status SingleInstancePlugin::setup(App& app) {
  // Qt creates the runtime folder user-only when $XDG_RUNTIME_DIR is unset, and checks its mode.
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return make_error("cannot find the runtime folder for the single-instance lock");
  const QString id = QString::fromStdString(app.config().identifier);
  const QString lock_path = QDir(dir).filePath(id + "-sim.lock");
  const QString socket_path = QDir(dir).filePath(id + "-sis");

  lock_ = std::make_unique<QLockFile>(lock_path);
  lock_->setStaleLockTime(0);  // only a lock whose process is gone is stale
  if (lock_->tryLock(0)) return listen(app, socket_path.toStdString());
  if (lock_->error() != QLockFile::LockFailedError) {
    return make_error("cannot take the single-instance lock " + lock_path.toStdString());
  }

  Handover handover;
  handover.cwd = QDir::currentPath().toStdString();
  for (const QString& a : QCoreApplication::arguments()) handover.args.push_back(a.toStdString());
  auto status = hand_over(socket_path, handover);
  if (!status) return status;
  app.exit(0);
  return ok_status();
}

Status SingleInstancePlugin::listen(App& app, const std::string& path) {
  const QString socket_path = QString::fromStdString(path);
  // We hold the lock, so a socket file left there belongs to an instance that is gone.
  QLocalServer::removeServer(socket_path);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socket_path)) {
    return make_error("cannot listen on " + socket_path.toStdString() + ": " + server_->errorString().toStdString());
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, &app] {
    guard_main("single-instance connection", [&] { accept_connections(app); });
  });
  return ok_status();
}

void SingleInstancePlugin::accept_connections(App& app) {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peer_is_same_user(*socket)) {
      socket->abort();
      continue;
    }
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, &app, socket, buffer] {
      guard_main("single-instance message", [&] {
        const QByteArray bytes = socket->readAll();
        buffer->append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        auto taken = take_handover(*buffer);
        if (!taken) {
          std::fprintf(stderr, "ostrel: %s\n", taken.error().c_str());
          socket->abort();
          return;
        }
        if (!taken->has_value()) return;
        const Handover& handover = **taken;
        if (auto deep_link = app.plugins().get<DeepLinkPlugin>()) deep_link->handle_cli_arguments(app, handover.args);
        if (callback_) callback_(app, handover.args, handover.cwd);
        socket->write(&kHandoverAck, 1);
        socket->flush();
        socket->disconnectFromServer();
      });
    });
  }
}

}  // namespace ostrel::shell
