#include "shell/system_opener.hpp"

#include <QProcess>
#include <QString>
#include <cstdlib>

namespace ostrel::shell {
namespace {

QString opener_program() {
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: end-to-end tests record what would be opened instead of starting a browser.
  if (const char* v = std::getenv("OSTREL_TEST_OPENER"); v != nullptr && *v == '/') return QString::fromLocal8Bit(v);
#endif
  return QStringLiteral("xdg-open");
}

Status start_opener(const QString& target) {
  // A leading "-" would read as an option of the opener.
  if (target.isEmpty() || target.startsWith('-')) return make_error("cannot open \"" + target.toStdString() + "\": not an address or absolute path");
  QProcess process;
  process.setProgram(opener_program());
  process.setArguments({target});
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    return make_error("cannot open " + target.toStdString() + ": " + process.errorString().toStdString());
  }
  return ok_status();
}

}  // namespace

Status open_with_system(const std::string& target) { return start_opener(QString::fromStdString(target)); }

Status open_path_with_system(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return make_error("cannot open " + path.string() + ": " + ec.message());
  return start_opener(QString::fromStdString(absolute.string()));
}

Status reveal_with_system(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return make_error("cannot reveal " + path.string() + ": " + ec.message());
  return start_opener(QString::fromStdString(absolute.parent_path().string()));
}

}  // namespace ostrel::shell
