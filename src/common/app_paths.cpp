/*
 * Resolves the application's folders from HOME and the XDG variables. Each base folder comes from
 * its variable when that holds an absolute path, else from HOME plus the usual fallback, and the
 * application identifier is appended. The download folder also consults user-dirs.dirs, and the
 * resource folder is the running executable's directory. Folders built on HOME fail with an error
 * when HOME is unset or empty.
 */
#include "common/app_paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

Result<fs::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return make_error("HOME is not set");
  return fs::path(home);
}

// An XDG base folder: the variable when it holds an absolute path, else HOME joined with fallback.
Result<fs::path> xdg_base(const char* variable, const char* fallback) {
  // A relative or empty value is ignored, e.g. XDG_CONFIG_HOME=cfg falls back to $HOME/.config.
  if (const char* v = std::getenv(variable); v != nullptr && *v == '/') return fs::path(v);
  auto home = home_dir();
  if (!home) return home;
  return *home / fallback;
}

// Reads XDG_DOWNLOAD_DIR="$HOME/..." from user-dirs.dirs.
Result<fs::path> download_dir_from_user_dirs(const fs::path& home) {
  auto config = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!config) return config;
  std::ifstream in(*config / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOWNLOAD_DIR=";
  while (std::getline(in, line)) {
    // rfind(key, 0) matches only at the start of the line, so lines starting with '#' never match.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // "$HOME/Downloads" becomes home / "Downloads", since 6 is the length of "$HOME/"; values
    // starting with any other variable are not expanded and the loop moves on.
    if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
    if (value == "$HOME") return home;
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return make_error("no XDG_DOWNLOAD_DIR in user-dirs.dirs");
}

}  // namespace

Result<fs::path> AppPaths::config_dir() {
  auto base = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return *base / kAppIdentifier;
}

Result<fs::path> AppPaths::data_dir() {
  auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / kAppIdentifier;
}

Result<fs::path> AppPaths::log_dir() {
  auto data = data_dir();
  if (!data) return data;
  return *data / "logs";
}

Result<fs::path> AppPaths::download_dir() {
  if (const char* v = std::getenv("XDG_DOWNLOAD_DIR"); v != nullptr && *v == '/') return fs::path(v);
  auto home = home_dir();
  if (!home) return home;
  if (auto from_file = download_dir_from_user_dirs(*home)) return from_file;
  return *home / "Downloads";
}

Result<fs::path> AppPaths::resource_dir() {
  std::error_code ec;
  // /proc/self/exe is the Linux link to the running executable, so this fails where /proc is not
  // mounted.
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return make_error(ec.message());
  return exe.parent_path();
}

}  // namespace ostrel
