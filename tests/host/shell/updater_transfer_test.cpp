// The updater's transfers against loopback servers: redirects must keep to https or loopback, a
// manifest or package that never ends is cut at its limit while it arrives however fast it comes,
// one that drips ends at its deadline, and a check that ends in any way leaves the next one free.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "shell/bounded_download.hpp"
#include "shell/update_plugin_qt.hpp"
#include "support/recording_shell_app.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "update/test_signer.hpp"

namespace ostrel::shell {
namespace {

constexpr qint64 kChunk = 64 * 1024;
// Where a flood gives up on a client that keeps reading: far beyond every cap under test.
constexpr std::int64_t kFloodEnd = std::int64_t{256} << 20;
// What may pass the cap before the client stops reading: Qt's read buffer and both kernel socket
// buffers on loopback (a few MiB in practice), with room to spare.
constexpr std::int64_t kSlack = std::int64_t{24} << 20;

// One answer per path: a fixed response, or that response followed by one body byte every
// `drip` until the client gives up.
struct Answer {
  std::string response;
  std::optional<std::chrono::milliseconds> drip = std::nullopt;
};

Answer redirect_to(const std::string& location) {
  return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
}

Answer ok_json(const std::string& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body};
}

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }

  std::string port() const { return std::to_string(server_.serverPort()); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + port() + path; }
  std::map<std::string, Answer> answers;

 private:
  void serve(QTcpSocket* socket) {
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
      request->append(socket->readAll());
      if (!request->contains("\r\n\r\n")) return;
      const QByteArray path = request->split(' ').value(1);
      const auto it = answers.find(path.toStdString());
      const Answer answer =
          it != answers.end() ? it->second : Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
      request->clear();
      socket->write(answer.response.data(), static_cast<qint64>(answer.response.size()));
      if (!answer.drip) return;
      auto* timer = new QTimer(socket);
      QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" ", 1); });
      timer->start(*answer.drip);
    });
  }

  QTcpServer server_;
};

// A 200 whose body of blanks never ends, sent from a thread of its own as fast as the socket takes
// it: nothing the client does on its main thread slows it down.
class FloodServer {
 public:
  FloodServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~FloodServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (const int client = client_.load(); client >= 0) ::shutdown(client, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Body bytes the kernel took from us, over every connection so far.
  std::int64_t sent() const { return sent_.load(); }

 private:
  void serve() {
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const std::vector<char> chunk(kChunk, ' ');
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      client_ = client;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        while (!stopping_ && sent_ < kFloodEnd) {
          const auto n = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
          if (n <= 0) break;
          sent_ += n;
        }
      }
      client_ = -1;
      ::close(client);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> client_{-1};
  std::atomic<std::int64_t> sent_{0};
  std::thread thread_;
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

  void SetUp() override {
    env_.set("XDG_DATA_HOME", (tmp_ / "data").string()).set("OSTREL_TEST_UPDATE_ENDPOINT", std::nullopt);
  }

  // An updater reading its manifest from the loopback server, unless told another address.
  std::unique_ptr<UpdaterPlugin> updater(TransferLimits limits = {}, std::optional<std::string> manifest_url = {}) {
    UpdaterSettings settings{{manifest_url.value_or(server_.url("/latest.json"))},
                             update::testing::to_base64(signer_.public_key_file())};
    auto plugin = std::make_unique<UpdaterPlugin>(std::move(settings), limits);
    EXPECT_TRUE(plugin->setup(app_).ok());
    return plugin;
  }

  std::string manifest_offering(const std::string& package_url) const {
    const Json manifest = {
        {"version", "9.0.0"},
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
    for (std::filesystem::directory_iterator it(tmp_ / "data" / "us.tamsor.desktop" / "updates", ec), end;
         !ec && it != end; it.increment(ec)) {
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
  EXPECT_EQ(refused.error(),
            "cannot read the update manifest: update addresses must use https: http://updates.ostrel.test/latest.json");

  server_.answers["/latest.json"] = redirect_to(server_.url("/moved.json"));
  server_.answers["/moved.json"] = ok_json(manifest_offering(server_.url("/package")));
  const auto found = call(*plugin, "check");
  ASSERT_TRUE(found.ok()) << found.error();
  server_.answers["/package"] = redirect_to("http://updates.ostrel.test/package");
  const auto download = call(*plugin, "download", {{"rid", found->at("rid")}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(),
            "cannot download the update package: update addresses must use https: http://updates.ostrel.test/package");
  EXPECT_EQ(update_files(), 0u);
}

// The application reads slower than loopback delivers (it writes and hashes every piece): Qt's
// network thread must not run ahead and hold what the server sends beyond the cap.
TEST_F(UpdaterTransferTest, ASlowReaderOfAFloodIsCutAtTheCapWithOnlyBuffersInBetween) {
  FloodServer flood;
  QNetworkAccessManager network;
  constexpr std::int64_t kCap = std::int64_t{16} << 20;
  const DownloadRequest request{flood.url("/package"), "test", {}, kCap, std::chrono::seconds(30), "cannot fetch"};
  std::int64_t taken = 0;
  std::optional<Result<int>> result;
  QEventLoop loop;
  start_bounded_download(
      network, request,
      [&](const char*, std::size_t size) {
        taken += static_cast<std::int64_t>(size);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ok_status();
      },
      [&](Result<int> status) {
        result.emplace(std::move(status));
        loop.quit();
      });
  if (!result) loop.exec();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error(), "cannot fetch: it is larger than 16 MiB");
  EXPECT_LE(taken, kCap);
  EXPECT_LT(flood.sent(), kCap + kSlack);
}

TEST_F(UpdaterTransferTest, AManifestFloodedWithoutPauseIsCutAtOneMebibyte) {
  FloodServer flood;
  auto plugin = updater({}, flood.url("/latest.json"));
  const auto check = call(*plugin, "check");
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.error(), "cannot read the update manifest: it is larger than 1 MiB");
  // Cut while arriving: the server could send no more than what the buffers between us hold.
  EXPECT_LT(flood.sent(), (std::int64_t{1} << 20) + kSlack);
}

TEST_F(UpdaterTransferTest, APackageFloodedWithoutPauseIsCutAtItsCapAndLeavesNoFile) {
  FloodServer flood;
  constexpr std::int64_t kPackageCap = std::int64_t{4} << 20;
  auto plugin = updater({.manifest_bytes = 1 << 20, .package_bytes = kPackageCap});
  server_.answers["/latest.json"] = ok_json(manifest_offering(flood.url("/package")));
  const auto found = call(*plugin, "check");
  ASSERT_TRUE(found.ok()) << found.error();
  const auto download = call(*plugin, "download", {{"rid", found->at("rid")}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(), "cannot download the update package: it is larger than 4 MiB");
  EXPECT_LT(flood.sent(), kPackageCap + kSlack);
  EXPECT_EQ(update_files(), 0u);
}

TEST_F(UpdaterTransferTest, ACheckThatEndsInAnyWayLeavesTheNextOneFree) {
  auto plugin =
      updater({.manifest_bytes = 1 << 20, .package_bytes = 2 << 20, .manifest_deadline = std::chrono::seconds(2)});
  const std::string good = manifest_offering(server_.url("/package"));
  struct Case {
    const char* name;
    Answer answer;
    std::string error;
  };
  const Case cases[] = {
      {"a status that is not 2xx", {"HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops"}, "the server answered 500"},
      {"a body that drips past the deadline",
       {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", std::chrono::milliseconds(200)},
       "it did not finish within 2 s"},
      // Refused on its announced length: no byte of it is waited for.
      {"an announced length over the cap",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n\r\n{", std::chrono::seconds(60)},
       "it is larger than 1 MiB"},
      {"a redirect whose user name looks like this machine",
       redirect_to("http://localhost:x@127.0.0.2:" + server_.port() + "/latest.json"),
       "update addresses must not hold a user name or password"},
      {"an unreadable manifest", ok_json("{"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answers["/latest.json"] = c.answer;
    const auto failed = call(*plugin, "check");
    ASSERT_FALSE(failed.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(failed.error(), "cannot read the update manifest: " + c.error);
    }
    server_.answers["/latest.json"] = ok_json(good);
    const auto next = call(*plugin, "check");
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(next->at("version"), "9.0.0");
  }
}

}  // namespace
}  // namespace ostrel::shell
