#include "shell/update_plugin_qt.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/command_arguments.hpp"
#include "common/log.hpp"
#include "common/os_error.hpp"
#include "shell/deep_link.hpp"
#include "shell/restart_after_exit.hpp"
#include "update/executable_swap.hpp"
#include "update/manifest.hpp"
#include "update/minisign.hpp"
#include "update/update_url.hpp"

namespace ostrel::shell {
namespace {

namespace fs = std::filesystem;

constexpr int kTransferTimeoutMs = 60'000;
constexpr const char* kLogTarget = "app_lib::updater";

// Why a transfer was stopped from our side (a refused redirect, a body over its limit); it is the
// reason reported instead of the network's "operation canceled".
using Refusal = std::shared_ptr<std::optional<std::string>>;

std::string larger_than(std::int64_t limit) {
  return "it is larger than " + std::to_string(limit >> 20) + " MiB";
}

// Every redirect must pass the same https-or-loopback rule as the first address.
void guard_redirects(QNetworkReply* net, const Refusal& refusal) {
  QObject::connect(net, &QNetworkReply::redirected, net, [net, refusal](const QUrl& target) {
    if (auto allowed = update::check_update_url(target.toString(QUrl::FullyEncoded).toStdString()); !allowed) {
      *refusal = allowed.error();
      net->abort();
      return;
    }
    emit net->redirectAllowed();
  });
}

// Downloads live in the data folder, readable by the user only; nothing there outlives a run.
Result<fs::path> download_folder() {
  auto data = AppPaths::data_dir();
  if (!data) return make_error(data.error());
  const fs::path folder = *data / "updates";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return make_error("cannot create the update folder: " + os_error_text(ec));
  fs::permissions(folder, fs::perms::owner_all, ec);
  if (ec) return make_error("cannot protect the update folder: " + os_error_text(ec));
  return folder;
}

std::string network_error(QNetworkReply& reply, const char* what) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (reply.error() == QNetworkReply::NoError && status.isValid()) {
    return std::string(what) + ": the server answered " + std::to_string(status.toInt());
  }
  return std::string(what) + ": " + reply.errorString().toStdString();
}

QNetworkRequest request_for(const std::string& url, const std::string& version) {
  QNetworkRequest request{QUrl(QString::fromStdString(url))};
  request.setTransferTimeout(kTransferTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString("Ostrel/" + version));
  return request;
}

// The same arguments once more, except deep links: a sign-in answer that started this process
// was used up here and must not reach the new one a second time.
std::vector<std::string> restart_arguments(App& app, const fs::path& program) {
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
  enum class State { found, downloading, downloaded };

  struct Pending {
    update::Offer offer;
    State state = State::found;
    fs::path file;  // the verified package, once downloaded
  };

  App* app = nullptr;
  TransferLimits limits;
  std::unique_ptr<QNetworkAccessManager> network;
  fs::path install_target;  // empty: this executable
  std::map<std::int64_t, Pending> pending;
  std::int64_t next_rid = 1;

  void check(const UpdaterSettings& settings, PluginReply reply);
  void download(const update::PublicKey& key, std::int64_t rid, PluginReply reply);
  void install(const update::PublicKey& key, std::int64_t rid, PluginReply reply);
  void finish_check(QNetworkReply& net, const QByteArray& body, const PluginReply& reply);
  void drop_other_downloads(std::int64_t keep);
};

UpdaterPlugin::UpdaterPlugin(UpdaterSettings settings, TransferLimits limits)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
}

UpdaterPlugin::~UpdaterPlugin() = default;

Status UpdaterPlugin::setup(App& app) {
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: the end-to-end tests point the updater at a stand-in server with a key made
  // for the run, and let the install replace a file of theirs instead of the test build.
  if (const char* endpoint = std::getenv("OSTREL_TEST_UPDATE_ENDPOINT"); endpoint != nullptr) {
    settings_.endpoints = {endpoint};
  }
  if (const char* key = std::getenv("OSTREL_TEST_UPDATE_PUBKEY"); key != nullptr) settings_.pubkey = key;
  if (const char* target = std::getenv("OSTREL_TEST_UPDATE_TARGET"); target != nullptr) {
    impl_->install_target = target;
  }
#endif
  impl_->app = &app;
  impl_->network = std::make_unique<QNetworkAccessManager>();
  // Packages of an earlier run were either installed or put off: the next check finds them again.
  if (auto data = AppPaths::data_dir()) {
    std::error_code ec;
    fs::remove_all(*data / "updates", ec);
  }
  return ok_status();
}

void UpdaterPlugin::handle(const CallOrigin&, const std::string& key, const Json& args, PluginReply reply) {
  if (impl_->app == nullptr) {
    reply(make_error("the updater is not set up yet"));
    return;
  }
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
  auto rid = read_argument<std::int64_t>(args, key, "rid", read_i64);
  if (!rid) return reply(make_error(rid.error()));
  auto public_key = update::parse_public_key(settings_.pubkey);
  if (!public_key) return reply(make_error("the updater's public key is unusable: " + public_key.error()));

  if (command == "download") {
    impl_->download(*public_key, *rid, std::move(reply));
  } else if (command == "install") {
    impl_->install(*public_key, *rid, std::move(reply));
  } else {
    Impl* impl = impl_.get();
    impl->download(*public_key, *rid, [impl, key = *public_key, rid = *rid, reply](Result<Json> downloaded) {
      if (!downloaded) return reply(std::move(downloaded));
      impl->install(key, rid, reply);
    });
  }
}

void UpdaterPlugin::Impl::check(const UpdaterSettings& settings, PluginReply reply) {
  if (settings.endpoints.empty() || settings.pubkey.empty()) {
    reply(make_error("updates are not configured: no update server or public key was built in"));
    return;
  }
  if (auto key = update::parse_public_key(settings.pubkey); !key) {
    reply(make_error("the updater's public key is unusable: " + key.error()));
    return;
  }
  const std::string& endpoint = settings.endpoints.front();
  if (auto allowed = update::check_update_url(endpoint); !allowed) {
    reply(make_error(allowed.error()));
    return;
  }
  auto request = request_for(endpoint, app->version());
  request.setRawHeader("Accept", "application/json");
  QNetworkReply* net = network->get(request);
  auto refusal = std::make_shared<std::optional<std::string>>();
  auto body = std::make_shared<QByteArray>();
  guard_redirects(net, refusal);
  // Read as it arrives, so that the limit stops the transfer instead of a full body in memory.
  QObject::connect(net, &QNetworkReply::readyRead, net, [net, body, refusal, limit = limits.manifest_bytes] {
    body->append(net->readAll());
    if (body->size() > limit) {
      *refusal = larger_than(limit);
      net->abort();
    }
  });
  QObject::connect(net, &QNetworkReply::finished, net, [this, net, body, refusal, reply = std::move(reply)] {
    net->deleteLater();
    if (refusal->has_value()) return reply(make_error("cannot read the update manifest: " + **refusal));
    body->append(net->readAll());
    if (body->size() > limits.manifest_bytes) {
      return reply(make_error("cannot read the update manifest: " + larger_than(limits.manifest_bytes)));
    }
    finish_check(*net, *body, reply);
  });
}

void UpdaterPlugin::Impl::finish_check(QNetworkReply& net, const QByteArray& body, const PluginReply& reply) {
  const int status = net.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (net.error() != QNetworkReply::NoError || status < 200 || status > 299) {
    reply(make_error(network_error(net, "cannot read the update manifest")));
    return;
  }
  if (status == 204) {  // the server's way of saying "nothing newer"
    reply(Json(nullptr));
    return;
  }
  auto manifest = update::parse_manifest(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!manifest) return reply(make_error(manifest.error()));
  auto offer = update::find_offer(*manifest, app->version());
  if (!offer) return reply(make_error(offer.error()));
  if (!offer->has_value()) return reply(Json(nullptr));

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
  if (item.state == State::downloaded) return reply(Json(nullptr));
  if (item.state == State::downloading) return reply(make_error("the update is already being downloaded"));

  auto signature = update::parse_signature(item.offer.package.signature);
  if (!signature) return reply(make_error(signature.error()));
  auto folder = download_folder();
  if (!folder) return reply(make_error(folder.error()));

  const fs::path path = *folder / ("ostrel-" + item.offer.version + "-" + std::to_string(rid));
  auto file = std::make_shared<QFile>(QString::fromStdString(path.string() + ".part"));
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return reply(make_error("cannot write the update package: " + file->errorString().toStdString()));
  }
  file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  item.state = State::downloading;

  QNetworkReply* net = network->get(request_for(item.offer.package.url, app->version()));
  auto hash = std::make_shared<update::Prehash>();
  auto write_error = std::make_shared<std::optional<std::string>>();
  auto refusal = std::make_shared<std::optional<std::string>>();
  guard_redirects(net, refusal);
  QObject::connect(net, &QNetworkReply::readyRead, net,
                   [net, file, hash, write_error, refusal, limit = limits.package_bytes] {
    const QByteArray chunk = net->readAll();
    if (file->size() + chunk.size() > limit) {
      *refusal = larger_than(limit);
      net->abort();
      return;
    }
    if (file->write(chunk) != chunk.size()) {
      *write_error = "cannot write the update package: " + file->errorString().toStdString();
      net->abort();
      return;
    }
    hash->update(chunk.constData(), static_cast<std::size_t>(chunk.size()));
  });
  QObject::connect(net, &QNetworkReply::finished, net,
                   [this, net, file, hash, write_error, refusal, rid, path, key, signature = *signature, reply] {
                     net->deleteLater();
                     auto fail = [&](const std::string& message) {
                       file->remove();
                       if (auto p = pending.find(rid); p != pending.end()) p->second.state = State::found;
                       if (log::enabled(log::Level::warn)) log::warn(kLogTarget, message);
                       reply(make_error(message));
                     };
                     if (refusal->has_value()) return fail("cannot download the update package: " + **refusal);
                     if (write_error->has_value()) return fail(**write_error);
                     const int status = net->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     if (net->error() != QNetworkReply::NoError || status < 200 || status > 299) {
                       return fail(network_error(*net, "cannot download the update package"));
                     }
                     const QByteArray rest = net->readAll();
                     if (file->size() + rest.size() > limits.package_bytes) {
                       return fail("cannot download the update package: " + larger_than(limits.package_bytes));
                     }
                     if (!rest.isEmpty()) {
                       if (file->write(rest) != rest.size()) return fail("cannot write the update package");
                       hash->update(rest.constData(), static_cast<std::size_t>(rest.size()));
                     }
                     if (!file->flush()) return fail("cannot write the update package");
                     file->close();
                     // Never keep, let alone install, a package that the configured key did not sign.
                     if (auto verified = update::verify_prehashed(hash->finish(), signature, key); !verified) {
                       return fail("the update package was refused: " + verified.error());
                     }
                     std::error_code ec;
                     fs::rename(path.string() + ".part", path, ec);
                     if (ec) return fail("cannot keep the update package: " + os_error_text(ec));
                     auto p = pending.find(rid);
                     if (p == pending.end()) return fail("the update was dropped while it downloaded");
                     p->second.state = State::downloaded;
                     p->second.file = path;
                     drop_other_downloads(rid);
                     reply(Json(nullptr));
                   });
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
  if (it->second.state != State::downloaded) return reply(make_error("the update has not been downloaded"));
  auto signature = update::parse_signature(it->second.offer.package.signature);
  if (!signature) return reply(make_error(signature.error()));

  const fs::path target =
      install_target.empty() ? fs::path(QCoreApplication::applicationFilePath().toStdString()) : install_target;
  // Verified again as it is copied beside the executable: what replaces it is what was checked.
  if (auto installed = update::install_verified(it->second.file, target, *signature, key); !installed) {
    if (log::enabled(log::Level::error)) log::error(kLogTarget, "update failed: " + installed.error());
    return reply(make_error(installed.error()));
  }
  if (log::enabled(log::Level::info)) log::info(kLogTarget, "update " + it->second.offer.version + " installed");
  std::error_code ec;
  fs::remove(it->second.file, ec);
  pending.erase(it);

  restart_after_exit(restart_arguments(*app, target));
  reply(Json(nullptr));
  App* application = app;
  QTimer::singleShot(0, [application] { application->exit(0); });
}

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
