/*
 * Registers the ostrel scheme and serves the embedded page files through it. A request passes the
 * origin and GET checks, then its path is looked up in the bundle, the bytes are loaded, and HTML
 * documents get the policy injected before the reply. Each failing step fails the job with its own
 * error code, and the handler body runs under guard_main, whose false answer also fails the job.
 */
#include "shell/asset_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "common/log.hpp"
#include "shell/content_type.hpp"
#include "shell/csp.hpp"
#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {

void register_asset_scheme() {
  QWebEngineUrlScheme scheme(kAssetScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure: the page is a secure context. CorsEnabled: module scripts and workers load.
  // Neither LocalScheme nor ContentSecurityPolicyIgnored: the page's policy must apply.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool is_own_origin(const QUrl& url) {
  return url.scheme() == QLatin1String(kAssetScheme) && url.host() == QLatin1String(kAssetHost) && url.port() == -1 &&
         url.userInfo().isEmpty();
}

const assets::Entry* served_entry(const assets::Bundle& bundle, const QUrl& url) {
  if (!is_own_origin(url)) return nullptr;
  // The path is fully decoded before lookup, so %20 in an address matches a space in the bundle's
  // path.
  return assets::find(bundle, url.path(QUrl::FullyDecoded).toStdString());
}

std::string prepare_document(std::string html) { return inject_csp_meta(html, production_policy()); }

AssetSchemeHandler::AssetSchemeHandler(const assets::Bundle& bundle, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), bundle_(bundle) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  bool ok = guard_main("asset scheme request", [&] {
    const QUrl url = job->requestUrl();
    // The origin is checked here as well as in served_entry so that a foreign origin gets
    // RequestDenied rather than UrlNotFound.
    if (!is_own_origin(url) || job->requestMethod() != "GET") {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    const assets::Entry* entry = served_entry(bundle_, url);
    if (entry == nullptr) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto bytes = assets::load(bundle_, *entry);
    if (!bytes) {
      log::error("app_lib", bytes.error());
      job->fail(QWebEngineUrlRequestJob::RequestFailed);
      return;
    }
    const std::string_view type = content_type_for(entry->path);
    std::string body = type == "text/html" ? prepare_document(std::move(*bytes)) : std::move(*bytes);
    // The job is the buffer's Qt parent, so the buffer is freed with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
  });
  if (!ok) job->fail(QWebEngineUrlRequestJob::RequestFailed);
}

}  // namespace ostrel::shell
