#include "shell/web_page.hpp"

#include "common/log.hpp"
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
    if (event.cancelable) event.preventDefault();
  });
})();)JS";
}

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebPage::on_feature_permission);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  bool accept = false;
  guard_main("navigation request", [&] {
    // Frames inside the page are governed by the content security policy.
    if (!is_main_frame || is_own_origin(url)) {
      accept = true;
      return;
    }
    if (is_external_link(url) && open_external_) {
      open_external_(url);
    } else if (log::enabled(log::Level::warn)) {
      log::warn("app_lib", "page navigation to " + url.toString(QUrl::FullyEncoded).toStdString() + " refused");
    }
  });
  return accept;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return nullptr; }

void WebPage::on_feature_permission(const QUrl& origin, QWebEnginePage::Feature feature) {
  guard_main("feature permission request", [&] {
    const bool grant = permission_policy_ && is_own_origin(url()) && permission_policy_(origin, feature);
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
  });
}

}  // namespace ostrel::shell
