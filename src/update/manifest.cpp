/*
 * Reads the update manifest and picks the offer for this build. parse_manifest parses the text
 * with parse_strict_json, requires a semantic version and a platforms object whose entries each
 * hold a non-empty url and signature, and takes notes and pub_date when present. find_offer then
 * compares the manifest's version with the running one, looks up the platform's package and checks
 * its address with check_update_url. Addresses are therefore checked only for the chosen platform,
 * and a bad address under another key does not stop parsing.
 */
#include "update/manifest.hpp"

#include "common/strict_json.hpp"
#include "update/update_url.hpp"

namespace ostrel::update {
namespace {

// An absent member and a JSON null both give an empty optional; a present member of another type
// is an error, and an empty string is kept as "".
Result<std::optional<std::string>> optional_text(const Json& object, const char* name) {
  if (!object.contains(name) || object.at(name).is_null()) return std::optional<std::string>();
  if (!object.at(name).is_string())
    return make_error(std::string("the update manifest's \"") + name + "\" is not a text");
  return std::optional<std::string>(object.at(name).get<std::string>());
}

// An empty string counts as missing; where is appended to the message, as in " for linux-x86_64".
Result<std::string> required_text(const Json& object, const char* name, const std::string& where) {
  if (!object.contains(name) || !object.at(name).is_string() || object.at(name).get<std::string>().empty()) {
    return make_error("the update manifest has no \"" + std::string(name) + "\" text" + where);
  }
  return object.at(name).get<std::string>();
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view text) {
  auto json = parse_strict_json(text);
  if (!json) return make_error("the update manifest is not readable JSON: " + json.error());
  if (!json->is_object()) return make_error("the update manifest is not a JSON object");

  Manifest m;
  auto version = required_text(*json, "version", "");
  if (!version) return make_error(version.error());
  // The written form is kept as well: "v0.2.0" is stored with its "v" while semver holds 0.2.0.
  auto semver = parse_semver(*version);
  if (!semver) return make_error("the update manifest's version is not a semantic version: " + *version);
  m.version = *version;
  m.semver = *semver;

  auto notes = optional_text(*json, "notes");
  if (!notes) return make_error(notes.error());
  m.notes = *notes;
  auto date = optional_text(*json, "pub_date");
  if (!date) return make_error(date.error());
  m.pub_date = *date;

  if (!json->contains("platforms") || !json->at("platforms").is_object()) {
    return make_error("the update manifest has no \"platforms\" object");
  }
  // The first malformed platform entry fails the whole manifest.
  for (const auto& [key, entry] : json->at("platforms").items()) {
    const std::string where = " for " + key;
    if (!entry.is_object()) return make_error("the update manifest's platform " + key + " is not an object");
    auto url = required_text(entry, "url", where);
    if (!url) return make_error(url.error());
    auto signature = required_text(entry, "signature", where);
    if (!signature) return make_error(signature.error());
    m.platforms.emplace(key, PlatformPackage{*url, *signature});
  }
  return m;
}

Result<std::optional<Offer>> find_offer(const Manifest& manifest, std::string_view current_version,
                                        std::string_view platform) {
  const auto current = parse_semver(current_version);
  if (!current)
    return make_error("the application's version is not a semantic version: " + std::string(current_version));
  // Equal versions offer nothing: current 0.2.0 against manifest 0.2.0 compares equal, and
  // manifest 0.2.0-rc.1 compares less.
  if (compare(manifest.semver, *current) != std::strong_ordering::greater) return std::optional<Offer>();

  const auto it = manifest.platforms.find(std::string(platform));
  if (it == manifest.platforms.end()) {
    return make_error("the update manifest has no package for " + std::string(platform));
  }
  // The package address is checked only when a newer release is actually offered.
  if (auto allowed = check_update_url(it->second.url); !allowed) return make_error(allowed.error());
  return std::optional<Offer>(Offer{manifest.version, manifest.notes, manifest.pub_date, it->second});
}

}  // namespace ostrel::update
