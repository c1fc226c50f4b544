#pragma once
// The page of the window "main": stays on our own origin and on the files it serves, opens no
// second window, keeps its console out of the log (the page sends its own redacted lines). Every
// refusal is logged once, its address redacted.
#include <QWebEnginePage>
#include <functional>
#include <string_view>

namespace ostrel::shell {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // open_external: hands an address that leaves our origin to the opener.
  using OpenExternal = std::function<void(const QUrl&)>;
  using PermissionPolicy = std::function<bool(const QUrl& origin, QWebEnginePage::Feature feature)>;
  // Whether an address of our own origin names a file that the asset scheme serves.
  using Served = std::function<bool(const QUrl&)>;

  WebPage(QWebEngineProfile* profile, QObject* parent);

  void set_open_external(OpenExternal fn) { open_external_ = std::move(fn); }
  // Decides the page's feature requests (microphone); without a policy everything is refused.
  void set_permission_policy(PermissionPolicy fn) { permission_policy_ = std::move(fn); }
  // Main-frame navigations to other paths of our origin are refused; a reload of one (a path
  // pushed into the history) loads start_url instead. Without it every path is followed.
  void set_served(Served served, QUrl start_url);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  bool accept_own_address(const QUrl& url, NavigationType type);
  void on_feature_permission(const QUrl& origin, QWebEnginePage::Feature feature);

  OpenExternal open_external_;
  PermissionPolicy permission_policy_;
  Served served_;
  QUrl start_url_;
};

// The schemes that leave the web view for the system's handler.
bool is_external_link(const QUrl& url);

// One warning line: what, the address redacted, "refused".
void log_refused_address(std::string_view what, const QUrl& url);

// Page script (main world, our origin only): cancels, inside the page, every main-frame navigation
// to another origin that the host would never see, and logs it, and every refusal of the content
// security policy, through the page's console capture. The engine commits about: addresses without asking
// acceptNavigationRequest, so they are stopped before they start; the four external schemes still go to the host, which
// refuses them and hands them to the opener.
std::string_view stay_on_origin_script();

}  // namespace ostrel::shell
