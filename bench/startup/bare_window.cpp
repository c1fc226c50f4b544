// The baseline of the start-up benchmark: a bare Qt WebEngine window that serves an empty page
// from files compiled in the same way as the application's (same scheme, same handler), and
// nothing else: no single instance, no bridge, no plug-ins, no configuration thread.
#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "shell/asset_scheme.hpp"

const ostrel::assets::Bundle& ostrel_bench_blank_assets();

int main(int argc, char** argv) {
  ostrel::shell::register_asset_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  profile->installUrlSchemeHandler(ostrel::shell::kAssetScheme,
                                   new ostrel::shell::AssetSchemeHandler(ostrel_bench_blank_assets(), profile));
  QWebEngineView view;
  view.resize(800, 600);
  view.setUrl(QUrl(QStringLiteral("%1/index.html").arg(ostrel::shell::kAssetOrigin)));
  view.show();
  return app.exec();
}
