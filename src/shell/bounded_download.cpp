#include "shell/bounded_download.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "shell/main_thread_guard.hpp"
#include "update/update_url.hpp"

namespace ostrel::shell {
namespace {

// With no byte for this long the transfer is given up, whatever its deadline.
constexpr int kIdleTimeoutMs = 60'000;
// Qt's network thread stops reading the socket once this much waits for us: what a fast server
// sends beyond it stays in the kernel's socket buffers, and the cap is checked every read.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kReadChunkBytes = 64 * 1024;

struct Transfer {
  QNetworkReply* net = nullptr;
  DownloadRequest request;
  BodySink sink;
  DownloadDone done;
  std::int64_t received = 0;
  std::vector<char> chunk = std::vector<char>(kReadChunkBytes);
  // Why we stopped the transfer ourselves; reported instead of Qt's "operation canceled".
  std::optional<std::string> refusal;
  std::optional<std::string> sink_error;
  bool finished = false;

  void refuse(std::string reason) {
    if (finished || refusal || sink_error) return;
    refusal = std::move(reason);
    net->abort();
  }

  // Reads what Qt holds, in pieces, checking the cap before each piece reaches the sink.
  void drain() {
    while (!refusal && !sink_error && net->bytesAvailable() > 0) {
      const qint64 n = net->read(chunk.data(), static_cast<qint64>(chunk.size()));
      if (n <= 0) return;
      received += n;
      if (received > request.max_bytes) return refuse(larger_than(request.max_bytes));
      if (auto taken = sink(chunk.data(), static_cast<std::size_t>(n)); !taken) {
        sink_error = taken.error();
        net->abort();
      }
    }
  }

  void check_announced_size() {
    const QVariant length = net->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > request.max_bytes) refuse(larger_than(request.max_bytes));
  }

  void check_redirect(const QUrl& target) {
    if (auto allowed = update::check_update_url(target.toString(QUrl::FullyEncoded).toStdString()); !allowed) {
      return refuse(allowed.error());
    }
    emit net->redirectAllowed();
  }

  Result<int> outcome() {
    if (refusal) return make_error(request.failure + ": " + *refusal);
    if (sink_error) return make_error(*sink_error);
    const QVariant status = net->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    if (status.isValid() && (code < 200 || code > 299)) {
      return make_error(request.failure + ": the server answered " + std::to_string(code));
    }
    if (net->error() != QNetworkReply::NoError || !status.isValid()) {
      return make_error(request.failure + ": " + net->errorString().toStdString());
    }
    drain();
    if (refusal) return make_error(request.failure + ": " + *refusal);
    if (sink_error) return make_error(*sink_error);
    return code;
  }

  void finish() {
    finished = true;
    net->deleteLater();
    auto result = outcome();
    done(std::move(result));
  }
};

std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

QNetworkRequest network_request(const DownloadRequest& r) {
  QNetworkRequest request{QUrl(QString::fromStdString(r.url))};
  request.setTransferTimeout(kIdleTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  // HTTP/1.1 only: there Qt's network thread honours the read buffer's size.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Bytes as sent: no decompression that could turn a capped body into a much larger one.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(r.user_agent));
  if (!r.accept.empty()) request.setRawHeader("Accept", QByteArray::fromStdString(r.accept));
  return request;
}

}  // namespace

std::string larger_than(std::int64_t limit) { return "it is larger than " + std::to_string(limit >> 20) + " MiB"; }

void start_bounded_download(QNetworkAccessManager& network, const DownloadRequest& request, BodySink sink,
                            DownloadDone done) {
  if (auto allowed = update::check_update_url(request.url); !allowed) {
    done(make_error(request.failure + ": " + allowed.error()));
    return;
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->request = request;
  transfer->sink = std::move(sink);
  transfer->done = std::move(done);
  QNetworkReply* net = network.get(network_request(request));
  net->setReadBufferSize(kReadBufferBytes);
  transfer->net = net;

  QObject::connect(net, &QNetworkReply::redirected, net, [transfer](const QUrl& target) {
    guard_main("update transfer redirect", [&] { transfer->check_redirect(target); });
  });
  QObject::connect(net, &QNetworkReply::metaDataChanged, net,
                   [transfer] { guard_main("update transfer headers", [&] { transfer->check_announced_size(); }); });
  QObject::connect(net, &QNetworkReply::readyRead, net,
                   [transfer] { guard_main("update transfer data", [&] { transfer->drain(); }); });
  QObject::connect(net, &QNetworkReply::finished, net,
                   [transfer] { guard_main("update transfer end", [&] { transfer->finish(); }); });
  // The idle timeout alone never ends a server that sends a byte now and then.
  QTimer::singleShot(request.deadline, net, [transfer] {
    guard_main("update transfer deadline",
               [&] { transfer->refuse("it did not finish within " + duration_text(transfer->request.deadline)); });
  });
}

}  // namespace ostrel::shell
