#include "shell/log_plugin_qt.hpp"

#include <QString>
#include <QtGlobal>
#include <string>

#include "common/log.hpp"
#include "logs/log_plugin.hpp"

namespace ostrel::shell {
namespace {

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  log::Level level = log::Level::info;
  switch (type) {
    case QtDebugMsg:
      level = log::Level::debug;
      break;
    case QtInfoMsg:
      level = log::Level::info;
      break;
    case QtWarningMsg:
      level = log::Level::warn;
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      level = log::Level::error;
      break;
  }
  const char* category = context.category != nullptr ? context.category : "default";
  log::write(level, category, message.toStdString());
}

}  // namespace

Status LogPlugin::setup(App&) {
  // The file's name, level, size limit, rotation count and local time are the log module's own
  // (the values of LogSettings); only the folder varies.
  auto status = logs::install_log_plugin(settings_.folder);
  if (!status) return status;
  qInstallMessageHandler(qt_message_handler);
  return ok_status();
}

}  // namespace ostrel::shell
