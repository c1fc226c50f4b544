#pragma once
// The application configuration: one constant value, fixed when the program is built, that the
// shell builds the application from. Nothing here is read from a file at run time.
#include <string>
#include <vector>

#include "common/strict_json.hpp"
#include "shell/embedded_assets.hpp"

namespace ostrel::shell {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // a path into the embedded page files
  std::string title = "Ostrel";
  int width = 800;
  int height = 600;
  int min_width = 400;
  int min_height = 360;
  bool transparent = true;
  bool decorations = false;
  bool shadow = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;  // false: a persistent, named web profile
};

struct DeepLinkSettings {
  std::vector<std::string> schemes;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // empty: no update server configured
  std::string pubkey;                  // base64 of a minisign public-key file; empty: not configured
};

struct AppConfig {
  std::string product_name = "Ostrel";
  std::string version;
  std::string identifier = "us.tamsor.desktop";
  WindowConfig window;
  // Plug-in name -> settings: "deep-link" {"desktop":{"schemes":[...]}} and "updater"
  // {"endpoints":[...],"pubkey":"...","windows":{"installMode":"passive"}}.
  Json plugins = Json::object();
  // The embedded page files the asset scheme serves.
  const assets::Bundle* assets = nullptr;

  DeepLinkSettings deep_link() const;
  UpdaterSettings updater() const;
};

// Builds the whole value. Throws only on memory exhaustion (or when a test build is asked to fail,
// see app_config.cpp); the start-up runs it on a thread of its own.
AppConfig build_app_config();

}  // namespace ostrel::shell
