#include "shell/web_page.hpp"

#include <QMetaObject>
#include <QWebEngineNewWindowRequest>

#include "common/log.hpp"
#include "logs/address_redaction.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {

bool is_external_link(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

std::string_view stay_on_origin_script() {
  return R"JS((() => {
  if (!window.navigation) return;
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.navigation.addEventListener('navigate', (event) => {
    let url;
    try { url = new URL(event.destination.url); } catch { url = null; }
    if (url && (url.origin === location.origin || external.has(url.protocol))) return;
    if (!event.cancelable) return;
    event.preventDefault();
    // The page's console capture redacts the address on its way to the log.
    console.warn('page navigation to ' + event.destination.url + ' refused');
  });
  // javascript: addresses never reach the navigate event: the policy refuses them as inline script.
  document.addEventListener('securitypolicyviolation', (event) => {
    console.warn('content security policy refused ' + event.blockedURI + ' (' + event.violatedDirective + ')');
  });
})();)JS";
}

namespace {

std::string redacted(const QUrl& url) { return logs::redact_address(url.toString(QUrl::FullyEncoded).toStdString()); }

}  // namespace

void log_refused_address(std::string_view what, const QUrl& url) {
  if (log::enabled(log::Level::warn)) log::warn("app_lib", std::string(what) + " " + redacted(url) + " refused");
}

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebPage::on_feature_permission);
  // Left unhandled, the request goes on to createWindow, which opens nothing.
  connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    guard_main("new window request", [&] { log_refused_address("page window for", request.requestedUrl()); });
  });
}

void WebPage::set_served(Served served, QUrl start_url) {
  served_ = std::move(served);
  start_url_ = std::move(start_url);
}

// The engine refuses a top-level data: navigation itself, before the page's navigate event and
// before asking the host, and says so only on the console. The rest of the console stays out.
void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
  static const QString kDataRefusal = QStringLiteral("Not allowed to navigate top frame to data URL: ");
  guard_main("console message", [&] {
    if (message.startsWith(kDataRefusal))
      log_refused_address("page navigation to", QUrl(message.mid(kDataRefusal.size())));
  });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  bool accept = false;
  guard_main("navigation request", [&] {
    // Frames inside the page are governed by the content security policy.
    if (!is_main_frame) {
      accept = true;
    } else if (is_own_origin(url)) {
      accept = accept_own_address(url, type);
    } else if (is_external_link(url) && open_external_) {
      open_external_(url);
    } else {
      log_refused_address("page navigation to", url);
    }
  });
  return accept;
}

// Only what the asset scheme serves: any other path would leave the window on the engine's error
// page, without the page, its state or its chrome.
bool WebPage::accept_own_address(const QUrl& url, NavigationType type) {
  if (!served_ || served_(url)) return true;
  // The engine reports a script's reload as a navigation to the document's own address.
  const bool reload = type == NavigationTypeReload || url == this->url();
  if (reload && start_url_.isValid()) {
    // A path the page put into its history with pushState: reloading it loads the page again.
    if (log::enabled(log::Level::warn)) {
      log::warn("app_lib", "page reload of " + redacted(url) + " refused; loading " + redacted(start_url_));
    }
    QMetaObject::invokeMethod(
        this, [this] { load(start_url_); }, Qt::QueuedConnection);
    return false;
  }
  log_refused_address("page navigation to", url);
  return false;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return nullptr; }

void WebPage::on_feature_permission(const QUrl& origin, QWebEnginePage::Feature feature) {
  guard_main("feature permission request", [&] {
    const bool grant = permission_policy_ && is_own_origin(url()) && permission_policy_(origin, feature);
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
  });
}

}  // namespace ostrel::shell
