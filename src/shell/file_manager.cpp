#include "shell/file_manager.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

#include "shell/system_opener.hpp"

namespace ostrel::shell {
namespace {

// A file manager that the bus starts on demand needs a moment; one that never answers must not
// hold the command for long.
constexpr int kCallTimeoutMs = 10'000;

Status show_items(const std::filesystem::path& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return make_error("no session bus: " + bus.lastError().message().toStdString());
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
  call << QStringList{uri} << QString();  // no start-up notification id
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return make_error(reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString());
  }
  return ok_status();
}

}  // namespace

Status reveal_in_file_manager(const std::filesystem::path& file) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(file, ec);
  if (ec) return make_error("cannot reveal " + file.string() + ": " + ec.message());
  auto shown = show_items(absolute);
  if (shown) return shown;
  // The folder at least, so that the user can find the file.
  if (auto opened = reveal_with_system(absolute); !opened) return opened;
  return make_error("cannot show " + absolute.string() + " selected: " + shown.error());
}

}  // namespace ostrel::shell
