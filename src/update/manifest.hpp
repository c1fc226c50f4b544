#pragma once
// The update manifest the update server publishes at the configured address:
//
//   {
//     "version": "0.2.0",                       semantic version of the offered release
//     "notes": "…",                             optional release notes
//     "pub_date": "2026-12-01T09:00:00Z",       optional RFC 3339 publication time
//     "platforms": {
//       "linux-x86_64": {
//         "url": "https://…/ostrel-0.2.0-x86_64",        the package: the new executable itself
//         "signature": "<base64 of the minisign .minisig file>"
//       }
//     }
//   }
//
// Unknown members are ignored so that the server can add fields later.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "update/semver.hpp"

namespace ostrel::update {

// The platform key this build reads its package from.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

struct PlatformPackage {
  std::string url;
  std::string signature;  // base64 of the signature file's text
};

struct Manifest {
  std::string version;  // as written in the manifest
  SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformPackage> platforms;
};

Result<Manifest> parse_manifest(std::string_view text);

// What a check found: the release and this platform's package, or nothing newer.
struct Offer {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  PlatformPackage package;
};

// Only a strictly newer release is offered; a newer one without a package for this platform is an
// error, since the server means to offer it.
Result<std::optional<Offer>> find_offer(const Manifest& manifest, std::string_view current_version,
                                        std::string_view platform = kPlatformKey);

}  // namespace ostrel::update
