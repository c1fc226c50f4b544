/*
 * Serves the updater's check, download and install commands for the page. check fetches the
 * manifest through a bounded download, and a newer offer is kept in `pending` under a fresh
 * request id that the page passes back. download streams the package into a ".part" file while
 * hashing it, verifies the signature and only then renames the file into place. install verifies
 * again while swapping the executable, then arranges a restart and exits the app. An entry moves
 * from found to downloading to downloaded, and a failed download puts it back to found.
 */
#include "shell/update_plugin_qt.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/command_arguments.hpp"
#include "common/log.hpp"
#include "common/os_error.hpp"
#include "shell/bounded_download.hpp"
#include "shell/deep_link.hpp"
#include "shell/main_thread_guard.hpp"
#include "shell/restart_after_exit.hpp"
#include "update/executable_swap.hpp"
#include "update/manifest.hpp"
#include "update/minisign.hpp"

namespace ostrel::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogTarget = "app_lib::updater";

// Downloads live in the data folder, readable by the user only; nothing there outlives a run.
Result<fs::path> download_folder() {
  auto data = AppPaths::data_dir();
  if (!data) return make_error(data.error());
  const fs::path folder = *data / "updates";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return make_error("cannot create the update folder: " + os_error_text(ec));
  // fs::permissions replaces the folder's bits here, so group and others get nothing, even on a
  // folder left from an earlier run.
  fs::permissions(folder, fs::perms::owner_all, ec);
  if (ec) return make_error("cannot protect the update folder: " + os_error_text(ec));
  return folder;
}

// The package as it arrives: written to a ".part" file and hashed on the way.
struct PackageFile {
  fs::path path;  // where the verified package is kept
  // Written under path + ".part"; finish_download renames it to `path` once the signature holds.
  QFile part;
  // Fed only the bytes that reached the file, and finished once in finish_download for the
  // signature check.
  update::Prehash hash;

  explicit PackageFile(fs::path kept) : path(std::move(kept)), part(QString::fromStdString(path.string() + ".part")) {}

  Status take(const char* data, std::size_t size) {
    // A short write fails the transfer before hashing, so the hash always covers exactly what was
    // written.
    if (part.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
      return make_error("cannot write the update package: " + part.errorString().toStdString());
    }
    hash.update(data, size);
    return ok_status();
  }
};

// The same arguments once more, except deep links: a sign-in answer that started this process
// was used up here and must not reach the new one a second time.
std::vector<std::string> restart_arguments(App& app, const fs::path& program) {
  // argv[0] is the install target, not the old program name, so the restart runs the file that was
  // just replaced.
  std::vector<std::string> argv{program.string()};
  const auto schemes = app.config().deep_link().schemes;
  const auto args = app.arguments();
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!is_deep_link(args[i], schemes)) argv.push_back(args[i]);
  }
  return argv;
}

}  // namespace

struct UpdaterPlugin::Impl {
  // found: offered, nothing on disk; downloading: a transfer is running; downloaded: the verified
  // file is at `file`.
  enum class State { found, downloading, downloaded };

  struct Pending {
    update::Offer offer;
    State state = State::found;
    fs::path file;  // the verified package, once downloaded
  };

  App* app = nullptr;
  TransferLimits limits;
  fs::path install_target;  // empty: this executable
  // Offers by request id; ids start at 1 and never repeat within a run, so an id whose entry was
  // erased finds nothing later.
  std::map<std::int64_t, Pending> pending;
  std::int64_t next_rid = 1;
  // Last, so that it goes first: no transfer outlives what its end touches.
  std::unique_ptr<QNetworkAccessManager> network;

  void check(const UpdaterSettings& settings, PluginReply reply);
  void download(const update::PublicKey& key, std::int64_t rid, PluginReply reply);
  void install(const update::PublicKey& key, std::int64_t rid, PluginReply reply);
  void finish_check(const Result<int>& status, const QByteArray& body, const PluginReply& reply);
  void finish_download(std::int64_t rid, PackageFile& package, const update::Signature& signature,
                       const update::PublicKey& key, const PluginReply& reply);
  void fail_download(std::int64_t rid, PackageFile& package, const std::string& message, const PluginReply& reply);
  void drop_other_downloads(std::int64_t keep);
  DownloadRequest transfer(std::string url, std::int64_t max_bytes, std::chrono::milliseconds deadline,
                           std::string failure) const;
};

UpdaterPlugin::UpdaterPlugin(UpdaterSettings settings, TransferLimits limits)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
}

UpdaterPlugin::~UpdaterPlugin() = default;

Status UpdaterPlugin::setup(App& app) {
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: the end-to-end tests point the updater at a stand-in server with a key made
  // for the run, let the install replace a file of theirs instead of the test build, and shorten
  // the transfers' deadlines so that a server that never finishes is given up within the test.
  if (const char* endpoint = std::getenv("OSTREL_TEST_UPDATE_ENDPOINT"); endpoint != nullptr) {
    settings_.endpoints = {endpoint};
  }
  if (const char* key = std::getenv("OSTREL_TEST_UPDATE_PUBKEY"); key != nullptr) settings_.pubkey = key;
  if (const char* target = std::getenv("OSTREL_TEST_UPDATE_TARGET"); target != nullptr) {
    impl_->install_target = target;
  }
  if (const char* deadline = std::getenv("OSTREL_TEST_UPDATE_DEADLINE_MS"); deadline != nullptr) {
    long ms = 0;
    const char* end = deadline + std::strlen(deadline);
    // Used only if the whole string is a positive decimal; for example "1500" sets both deadlines
    // to 1.5 s, while "15s" or "0" keeps the defaults.
    if (auto [ptr, ec] = std::from_chars(deadline, end, ms); ec == std::errc() && ptr == end && ms > 0) {
      impl_->limits.manifest_deadline = impl_->limits.package_deadline = std::chrono::milliseconds(ms);
    }
  }
#endif
  // A null `app` is what makes handle refuse calls that come before setup.
  impl_->app = &app;
  impl_->network = std::make_unique<QNetworkAccessManager>();
  // Packages of an earlier run were either installed or put off: the next check finds them again.
  if (auto data = AppPaths::data_dir()) {
    std::error_code ec;
    // Errors are ignored, including a missing folder; download_folder creates the folder again
    // when a download needs it.
    fs::remove_all(*data / "updates", ec);
  }
  return ok_status();
}

void UpdaterPlugin::handle(const CallOrigin&, const std::string& key, const Json& args, PluginReply reply) {
  if (impl_->app == nullptr) {
    reply(make_error("the updater is not set up yet"));
    return;
  }
  // The command is the part after the first '|', for example "check" in "plugin:updater|check", or
  // the whole key if it has no bar.
  const auto bar = key.find('|');
  const std::string command = bar == std::string::npos ? key : key.substr(bar + 1);
  if (command == "check") {
    impl_->check(settings_, std::move(reply));
    return;
  }
  if (command != "download" && command != "install" && command != "download_and_install") {
    reply(make_error(command_not_found(key)));
    return;
  }
  // Every command except check needs a rid, and the key is parsed here, so an unusable key fails
  // the call before any pending entry changes.
  auto rid = read_argument<std::int64_t>(args, key, "rid", read_i64);
  if (!rid) return reply(make_error(rid.error()));
  auto public_key = update::parse_public_key(settings_.pubkey);
  if (!public_key) return reply(make_error("the updater's public key is unusable: " + public_key.error()));

  if (command == "download") {
    impl_->download(*public_key, *rid, std::move(reply));
  } else if (command == "install") {
    impl_->install(*public_key, *rid, std::move(reply));
  } else {
    // The continuation runs install only if download answered with success, passing the same key,
    // rid and reply.
    Impl* impl = impl_.get();
    impl->download(*public_key, *rid, [impl, key = *public_key, rid = *rid, reply](Result<Json> downloaded) {
      if (!downloaded) return reply(std::move(downloaded));
      impl->install(key, rid, reply);
    });
  }
}

DownloadRequest UpdaterPlugin::Impl::transfer(std::string url, std::int64_t max_bytes,
                                              std::chrono::milliseconds deadline, std::string failure) const {
  return DownloadRequest{std::move(url), "Ostrel/" + app->version(), {}, max_bytes, deadline, std::move(failure)};
}

void UpdaterPlugin::Impl::check(const UpdaterSettings& settings, PluginReply reply) {
  if (settings.endpoints.empty() || settings.pubkey.empty()) {
    reply(make_error("updates are not configured: no update server or public key was built in"));
    return;
  }
  // Checked before any transfer, so a bad key is reported without contacting the server.
  if (auto key = update::parse_public_key(settings.pubkey); !key) {
    reply(make_error("the updater's public key is unusable: " + key.error()));
    return;
  }
  // Only the first endpoint is tried.
  auto request = transfer(settings.endpoints.front(), limits.manifest_bytes, limits.manifest_deadline,
                          "cannot read the update manifest");
  request.accept = "application/json";
  // The body is shared by the sink and the completion closure, which both outlive this call.
  auto body = std::make_shared<QByteArray>();
  auto sink = [body](const char* data, std::size_t size) {
    body->append(data, static_cast<qsizetype>(size));
    return ok_status();
  };
  start_bounded_download(
      *network, request, std::move(sink),
      [this, body, reply = std::move(reply)](Result<int> status) { finish_check(status, *body, reply); });
}

void UpdaterPlugin::Impl::finish_check(const Result<int>& status, const QByteArray& body, const PluginReply& reply) {
  if (!status) return reply(make_error(status.error()));
  if (*status == 204) return reply(Json(nullptr));  // the server's way of saying "nothing newer"
  auto manifest = update::parse_manifest(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!manifest) return reply(make_error(manifest.error()));
  auto offer = update::find_offer(*manifest, app->version());
  if (!offer) return reply(make_error(offer.error()));
  // find_offer may succeed without an offer, which means nothing newer than this version; the page
  // then gets null, as with a 204.
  if (!offer->has_value()) return reply(Json(nullptr));

  // An id is taken only for a real offer, for example 1 and then 2; earlier offers stay in
  // pending, because only downloaded entries are dropped later.
  const std::int64_t rid = next_rid++;
  const update::Offer& found = **offer;
  Json value = {{"rid", rid},
                {"version", found.version},
                {"currentVersion", app->version()},
                {"date", found.pub_date ? Json(*found.pub_date) : Json(nullptr)},
                {"body", found.notes ? Json(*found.notes) : Json(nullptr)}};
  // Logged before the offer moves into `pending`: `found` refers to it.
  if (log::enabled(log::Level::info)) log::info(kLogTarget, "update " + found.version + " is available");
  pending.emplace(rid, Pending{std::move(**offer), State::found, {}});
  reply(std::move(value));
}

void UpdaterPlugin::Impl::download(const update::PublicKey& key, std::int64_t rid, PluginReply reply) {
  const auto it = pending.find(rid);
  if (it == pending.end()) return reply(make_error("no update is pending under id " + std::to_string(rid)));
  Pending& item = it->second;
  // A finished package answers null at once, while a running one is refused, so two transfers
  // never write the same ".part" file.
  if (item.state == State::downloaded) return reply(Json(nullptr));
  if (item.state == State::downloading) return reply(make_error("the update is already being downloaded"));

  auto signature = update::parse_signature(item.offer.package.signature);
  if (!signature) return reply(make_error(signature.error()));
  auto folder = download_folder();
  if (!folder) return reply(make_error(folder.error()));

  // The name joins version and rid, for example "ostrel-2.1.0-3", so two offers of one version
  // never share a file.
  auto package = std::make_shared<PackageFile>(*folder / ("ostrel-" + item.offer.version + "-" + std::to_string(rid)));
  if (!package->part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return reply(make_error("cannot write the update package: " + package->part.errorString().toStdString()));
  }
  package->part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Set only after the file opens, so every early return above leaves the entry in found.
  item.state = State::downloading;

  // The shared PackageFile lives for as long as the sink and the completion closure hold it.
  auto sink = [package](const char* data, std::size_t size) { return package->take(data, size); };
  auto request = transfer(item.offer.package.url, limits.package_bytes, limits.package_deadline,
                          "cannot download the update package");
  start_bounded_download(*network, request, std::move(sink),
                         [this, rid, package, key, signature = *signature, reply](Result<int> status) {
                           if (!status) return fail_download(rid, *package, status.error(), reply);
                           finish_download(rid, *package, signature, key, reply);
                         });
}

void UpdaterPlugin::Impl::finish_download(std::int64_t rid, PackageFile& package, const update::Signature& signature,
                                          const update::PublicKey& key, const PluginReply& reply) {
  // Flushed before close, so a failed final write is reported instead of being lost.
  if (!package.part.flush()) return fail_download(rid, package, "cannot write the update package", reply);
  package.part.close();
  // Never keep, let alone install, a package that the configured key did not sign.
  if (auto verified = update::verify_prehashed(package.hash.finish(), signature, key); !verified) {
    return fail_download(rid, package, "the update package was refused: " + verified.error(), reply);
  }
  std::error_code ec;
  // Renamed only after verification, so `path` never holds an unverified package.
  fs::rename(package.path.string() + ".part", package.path, ec);
  if (ec) return fail_download(rid, package, "cannot keep the update package: " + os_error_text(ec), reply);
  // Looked up again because the entry may have been erased during the transfer; fail_download then
  // removes the renamed file too.
  auto p = pending.find(rid);
  if (p == pending.end()) return fail_download(rid, package, "the update was dropped while it downloaded", reply);
  p->second.state = State::downloaded;
  p->second.file = package.path;
  // Only one downloaded package is kept: any other downloaded offer loses both its file and its
  // entry.
  drop_other_downloads(rid);
  reply(Json(nullptr));
}

void UpdaterPlugin::Impl::fail_download(std::int64_t rid, PackageFile& package, const std::string& message,
                                        const PluginReply& reply) {
  package.part.remove();
  std::error_code ec;
  fs::remove(package.path, ec);
  // Back to found, so the page can retry with the same rid.
  if (auto p = pending.find(rid); p != pending.end()) p->second.state = State::found;
  if (log::enabled(log::Level::warn)) log::warn(kLogTarget, message);
  reply(make_error(message));
}

void UpdaterPlugin::Impl::drop_other_downloads(std::int64_t keep) {
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->first != keep && it->second.state == State::downloaded) {
      std::error_code ec;
      fs::remove(it->second.file, ec);
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
}

void UpdaterPlugin::Impl::install(const update::PublicKey& key, std::int64_t rid, PluginReply reply) {
  const auto it = pending.find(rid);
  if (it == pending.end()) return reply(make_error("no update is pending under id " + std::to_string(rid)));
  // Only a downloaded entry is installed; found and downloading are refused alike.
  if (it->second.state != State::downloaded) return reply(make_error("the update has not been downloaded"));
  auto signature = update::parse_signature(it->second.offer.package.signature);
  if (!signature) return reply(make_error(signature.error()));

  // The running executable's path, unless a test target was set in setup.
  const fs::path target =
      install_target.empty() ? fs::path(QCoreApplication::applicationFilePath().toStdString()) : install_target;
  // Verified again as it is copied beside the executable: what replaces it is what was checked.
  if (auto installed = update::install_verified(it->second.file, target, *signature, key); !installed) {
    if (log::enabled(log::Level::error)) log::error(kLogTarget, "update failed: " + installed.error());
    return reply(make_error(installed.error()));
  }
  if (log::enabled(log::Level::info)) log::info(kLogTarget, "update " + it->second.offer.version + " installed");
  std::error_code ec;
  // The file is removed and the entry erased only after a successful swap, so a failed install
  // keeps both for another try.
  fs::remove(it->second.file, ec);
  pending.erase(it);

  // The restart is arranged and the reply sent first; the exit is queued on a zero timer, so it
  // runs from the event loop after this call returns.
  restart_after_exit(restart_arguments(*app, target));
  reply(Json(nullptr));
  App* application = app;
  QTimer::singleShot(0, [application] { guard_main("update restart", [&] { application->exit(0); }); });
}

// Looks the plug-in up on each call; until it is registered, every call answers with
// command_not_found for its key.
std::shared_ptr<PluginRouter> updater_router(App& app) {
  class Router : public PluginRouter {
   public:
    explicit Router(App& app) : app_(app) {}
    void handle(const CallOrigin& origin, const std::string& key, const Json& args, PluginReply reply) override {
      auto plugin = app_.plugins().get<UpdaterPlugin>();
      if (!plugin) return reply(make_error(command_not_found(key)));
      plugin->handle(origin, key, args, std::move(reply));
    }

   private:
    App& app_;
  };
  return std::make_shared<Router>(app);
}

}  // namespace ostrel::shell
