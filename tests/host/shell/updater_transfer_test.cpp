// The updater's transfers against a loopback server: redirects must keep to https or loopback,
// and a manifest or package that never ends is cut at its limit while it arrives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <filesystem>
#include <map>
#include <optional>

#include "shell/update_plugin_qt.hpp"
#include "support/recording_shell_app.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "update/test_signer.hpp"

namespace ostrel::shell {
namespace {

constexpr qint64 kChunk = 64 * 1024;
// Where an endless body gives up on a client that keeps reading.
constexpr qint64 kEndlessCap = 64 << 20;

// One answer per path: a fixed response, or a 200 whose body of blanks never ends.
struct Answer {
  std::string response;
  bool endless = false;
};

Answer redirect_to(const std::string& location) {
  return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
}

Answer ok_json(const std::string& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body};
}

Answer endless() { return {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", true}; }

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path; }
  std::map<std::string, Answer> answers;
  qint64 endless_sent = 0;

 private:
  void serve(QTcpSocket* socket) {
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
      request->append(socket->readAll());
      if (!request->contains("\r\n\r\n")) return;
      const QByteArray path = request->split(' ').value(1);
      const auto it = answers.find(path.toStdString());
      const Answer answer = it != answers.end() ? it->second : Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
      request->clear();
      socket->write(answer.response.data(), static_cast<qint64>(answer.response.size()));
      if (!answer.endless) return;
      auto more = [this, socket] {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        if (endless_sent >= kEndlessCap) return socket->disconnectFromHost();
        while (socket->bytesToWrite() < 4 * kChunk) {
          socket->write(QByteArray(kChunk, ' '));
          endless_sent += kChunk;
        }
      };
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
      more();
    });
  }

  QTcpServer server_;
};

class UpdaterTransferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "updater_transfer_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed, like the other shell tests: the web engine linked in tears down late.
    static QCoreApplication* qt = new QCoreApplication(argc, argv);
    (void)qt;
  }

  void SetUp() override { env_.set("XDG_DATA_HOME", (tmp_ / "data").string()).set("OSTREL_TEST_UPDATE_ENDPOINT", std::nullopt); }

  // An updater reading its manifest from the loopback server.
  std::unique_ptr<UpdaterPlugin> updater(TransferLimits limits = {}) {
    UpdaterSettings settings{{server_.url("/latest.json")}, update::testing::to_base64(signer_.public_key_file()), "passive"};
    auto plugin = std::make_unique<UpdaterPlugin>(std::move(settings), limits);
    EXPECT_TRUE(plugin->setup(app_).ok());
    return plugin;
  }

  std::string manifest_offering(const std::string& package_url) const {
    const Json manifest = {{"version", "9.0.0"},
                           {"platforms",
                            {{"linux-x86_64",
                              {{"url", package_url}, {"signature", update::testing::to_base64(signer_.sign("package"))}}}}}};
    return manifest.dump();
  }

  static Result<Json> call(UpdaterPlugin& plugin, const std::string& command, const Json& args = Json::object()) {
    std::optional<Result<Json>> answer;
    QEventLoop loop;
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    plugin.handle({"main", "ostrel://localhost/index.html", true}, "plugin:updater|" + command, args,
                  [&](Result<Json> result) {
                    answer.emplace(std::move(result));
                    loop.quit();
                  });
    if (!answer) loop.exec();
    return answer.value_or(make_error("no answer within 30 s"));
  }

  std::size_t update_files() const {
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it(tmp_ / "data" / "us.tamsor.desktop" / "updates", ec), end; !ec && it != end;
         it.increment(ec)) {
      ++n;
    }
    return n;
  }

  test::TempDir tmp_;
  test::ScopedEnv env_;
  test::RecordingShellApp app_;
  update::testing::TestSigner signer_;
  LoopbackServer server_;
};

TEST_F(UpdaterTransferTest, RedirectsAreFollowedOnlyToHttpsOrLoopback) {
  auto plugin = updater();
  server_.answers["/latest.json"] = redirect_to("http://updates.ostrel.test/latest.json");
  const auto refused = call(*plugin, "check");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "cannot read the update manifest: update addresses must use https: http://updates.ostrel.test/latest.json");

  server_.answers["/latest.json"] = redirect_to(server_.url("/moved.json"));
  server_.answers["/moved.json"] = ok_json(manifest_offering(server_.url("/package")));
  const auto found = call(*plugin, "check");
  ASSERT_TRUE(found.ok()) << found.error();
  server_.answers["/package"] = redirect_to("http://updates.ostrel.test/package");
  const auto download = call(*plugin, "download", {{"rid", found->at("rid")}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(), "cannot download the update package: update addresses must use https: http://updates.ostrel.test/package");
  EXPECT_EQ(update_files(), 0u);
}

TEST_F(UpdaterTransferTest, AManifestThatNeverEndsStopsAtOneMebibyte) {
  auto plugin = updater();
  server_.answers["/latest.json"] = endless();
  const auto check = call(*plugin, "check");
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.error(), "cannot read the update manifest: it is larger than 1 MiB");
  // Cut while arriving, not after the server gave up.
  EXPECT_LT(server_.endless_sent, kEndlessCap / 4);
}

TEST_F(UpdaterTransferTest, APackageOverItsCapIsCutAndLeavesNoFile) {
  auto plugin = updater({.manifest_bytes = 1 << 20, .package_bytes = 2 << 20});
  server_.answers["/latest.json"] = ok_json(manifest_offering(server_.url("/package")));
  server_.answers["/package"] = endless();
  const auto found = call(*plugin, "check");
  ASSERT_TRUE(found.ok()) << found.error();
  const auto download = call(*plugin, "download", {{"rid", found->at("rid")}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(), "cannot download the update package: it is larger than 2 MiB");
  EXPECT_LT(server_.endless_sent, kEndlessCap / 4);
  EXPECT_EQ(update_files(), 0u);
}

}  // namespace
}  // namespace ostrel::shell
