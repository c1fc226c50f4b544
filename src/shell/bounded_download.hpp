#pragma once
// One GET from the update server under every rule a transfer from outside keeps: each address,
// redirects included, passes the https-or-loopback rule; the body is capped before it arrives
// (Content-Length) and while it arrives, with Qt's read buffer kept small so that memory stays at
// the cap plus one buffer however fast the server sends; the status must be 2xx; and the whole
// transfer ends by its deadline, however slowly the server drips.
#include <QNetworkAccessManager>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/result.hpp"

namespace ostrel::shell {

struct DownloadRequest {
  std::string url;
  std::string user_agent;
  std::string accept;  // empty: no Accept header
  std::int64_t max_bytes = 0;
  std::chrono::milliseconds deadline{0};
  std::string failure;  // what a refusal's message starts with: "cannot read the update manifest"
};

// Takes the body piece by piece as it arrives; an error ends the transfer with that message as is.
using BodySink = std::function<Status(const char* data, std::size_t size)>;
// Called exactly once: the 2xx status, or why the transfer ended without the whole body.
using DownloadDone = std::function<void(Result<int> status)>;

// Starts the transfer; `done` may be called before this returns (a refused first address).
void start_bounded_download(QNetworkAccessManager& network, const DownloadRequest& request, BodySink sink,
                            DownloadDone done);

// "it is larger than 512 MiB"
std::string larger_than(std::int64_t limit);

}  // namespace ostrel::shell
