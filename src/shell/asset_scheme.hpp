#pragma once
// The shell's asset scheme: the embedded page is served as ostrel://localhost/..., a secure
// origin (microphone, crypto.subtle) whose documents carry the content security policy.
#include <QWebEngineUrlSchemeHandler>
#include <string>

#include "shell/embedded_assets.hpp"

class QUrl;

namespace ostrel::shell {

inline constexpr char kAssetScheme[] = "ostrel";
inline constexpr char kAssetHost[] = "localhost";
inline constexpr char kAssetOrigin[] = "ostrel://localhost";

// Must run before the QApplication exists.
void register_asset_scheme();

// Whether the address is on the page's own origin.
bool is_own_origin(const QUrl& url);

// The embedded file that an address of our own origin names; nullptr when there is none.
const assets::Entry* served_entry(const assets::Bundle& bundle, const QUrl& url);

// Every HTML document passes through here before it is served (the policy <meta> goes in).
std::string prepare_document(std::string html);

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AssetSchemeHandler(const assets::Bundle& bundle, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const assets::Bundle& bundle_;
};

}  // namespace ostrel::shell
