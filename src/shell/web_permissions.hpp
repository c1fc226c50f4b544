#pragma once
// The web view's feature requests, decided by the media permission policy: the microphone for the
// page's own origin, nothing else.
#include <QUrl>
#include <QWebEnginePage>

namespace ostrel::shell {

bool grant_feature(const QUrl& origin, QWebEnginePage::Feature feature);

}  // namespace ostrel::shell
