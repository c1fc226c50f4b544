#include "logs/log_commands.hpp"

#include <cstdlib>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/log.hpp"
#include "common/os_error.hpp"
#include "deployment.hpp"
#include "logs/utf8_text.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;

log::Level page_level(const std::string& level) {
  if (level == "error") return log::Level::error;
  if (level == "warn") return log::Level::warn;
  return log::Level::info;
}

}  // namespace

Status log_write(const std::string& level, const std::string& message) {
  const log::Level mapped = page_level(level);
  if (!log::enabled(mapped)) return ok_status();
  // The page already cuts its texts; this keeps a misbehaving page from filling the log.
  log::write(mapped, kPageLogTarget, first_code_points(message, kMaxPageLogChars));
  return ok_status();
}

Status open_log_folder(AppHandle& app, const Result<fs::path>& folder) {
  if (!folder) return make_error(folder.error());
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return make_error(os_error_text(ec));
  return app.open_path(*folder);
}

Status logs_open_dir(AppHandle& app) { return open_log_folder(app, AppPaths::log_dir()); }

std::string support_mail_link(std::string_view support_address) {
  return "mailto:" + std::string(support_address) + "?subject=OSTREL%20support";
}

Status open_support_mail(AppHandle& app, std::string_view support_address) {
  // A build without a support address has nowhere to write to; say so instead of opening an
  // empty mail.
  if (support_address.empty()) return make_error("サポートの宛先が設定されていません");
  if (!app.open_url(support_mail_link(support_address))) return make_error("メールアプリを開けませんでした");
  return ok_status();
}

Status logs_open_support_contact(AppHandle& app) {
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: end-to-end tests give a support address to a build that has none.
  if (const char* address = std::getenv("OSTREL_TEST_SUPPORT_ADDRESS"); address != nullptr) {
    return open_support_mail(app, address);
  }
#endif
  return open_support_mail(app, deployment::kSupportAddress);
}

Status open_notices(AppHandle& app, const Result<fs::path>& resource_folder) {
  if (!resource_folder) return make_error(resource_folder.error());
  const fs::path path = *resource_folder / kNoticesFileName;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    return make_error(std::string(kNoticesFileName) + " が同梱されていません（配布ビルドだけに入ります）");
  }
  return app.open_path(path);
}

Status notices_open(AppHandle& app) { return open_notices(app, AppPaths::resource_dir()); }

}  // namespace ostrel::logs
