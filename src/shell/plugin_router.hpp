#pragma once
// The shell's own (plug-in) commands, reached through the bridge under "plugin:<module>|<command>".
// Every call is checked against the permission table before it runs.
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace ostrel::shell {

// What every shell command's name starts with; the bridge routes such calls here.
inline constexpr std::string_view kPluginCommandPrefix = "plugin:";

// Where a bridge call came from, as the web view reports it.
struct CallOrigin {
  std::string window_label;  // "main"
  std::string url;           // the calling frame's URL
  bool local = false;        // served by our own asset scheme
};

using PluginReply = std::function<void(Result<Json>)>;

class PluginRouter {
 public:
  virtual ~PluginRouter() = default;
  // Answers every call exactly once (the shell's "not found" or permission error included).
  virtual void handle(const CallOrigin& origin, const std::string& key, const Json& args, PluginReply reply) = 0;
};

}  // namespace ostrel::shell
