#include "shell/app_config.hpp"

#include <cstdlib>
#include <stdexcept>

#include "deployment.hpp"

// Generated from the page's build (or the placeholder page) by tools/embed_assets.
const ostrel::assets::Bundle& ostrel_page_assets();

namespace ostrel::shell {

AppConfig build_app_config() {
#ifdef OSTREL_TEST_HOOKS
  // Test builds only: lets the end-to-end tests check how start-up treats a configuration that
  // fails while it is built.
  if (const char* v = std::getenv("OSTREL_TEST_FAIL_CONFIG"); v != nullptr && *v == '1') {
    throw std::runtime_error("configuration failure requested by OSTREL_TEST_FAIL_CONFIG");
  }
#endif
  AppConfig config;
  config.version = OSTREL_VERSION;
  config.assets = &ostrel_page_assets();

  Json deep_link = Json::object();
  deep_link["desktop"] = Json::object();
  deep_link["desktop"]["schemes"] = Json::array({config.identifier});
  config.plugins["deep-link"] = std::move(deep_link);

  Json updater = Json::object();
  updater["endpoints"] = Json::array();
  if (*deployment::kUpdateEndpoint != '\0') updater["endpoints"].push_back(deployment::kUpdateEndpoint);
  updater["pubkey"] = deployment::kUpdatePublicKey;
  updater["windows"] = Json::object();
  updater["windows"]["installMode"] = "passive";
  config.plugins["updater"] = std::move(updater);
  return config;
}

}  // namespace ostrel::shell
