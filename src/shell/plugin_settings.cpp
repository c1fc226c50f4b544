/*
 * Reads the deep-link and updater settings from the config's per-plug-in JSON; a missing entry
 * leaves its settings at their defaults.
 */
#include "shell/app_config.hpp"

// The plug-in settings as the plug-ins read them.
namespace ostrel::shell {
namespace {

// Keeps only the string elements, in order: a non-array node gives [], and ["a", 3] gives ["a"].
std::vector<std::string> strings_at(const Json& node) {
  std::vector<std::string> out;
  if (!node.is_array()) return out;
  for (const auto& v : node) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

DeepLinkSettings AppConfig::deep_link() const {
  DeepLinkSettings s;
  // The schemes are read only when a "desktop" key exists.
  if (auto it = plugins.find("deep-link"); it != plugins.end() && it->contains("desktop")) {
    s.schemes = strings_at((*it)["desktop"].value("schemes", Json::array()));
  }
  return s;
}

UpdaterSettings AppConfig::updater() const {
  UpdaterSettings s;
  if (auto it = plugins.find("updater"); it != plugins.end()) {
    s.endpoints = strings_at(it->value("endpoints", Json::array()));
    s.pubkey = it->value("pubkey", "");
  }
  return s;
}

}  // namespace ostrel::shell
