#pragma once
// Which of the shell's own commands the page may call: the permission sets of the configuration
// resolved into one entry per command key ("plugin:<module>|<command>").
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "common/strict_json.hpp"
#include "shell/config_values.hpp"
#include "shell/plugin_router.hpp"
#include "shell/url_scope.hpp"

namespace ostrel::shell {

struct PermissionEntry {
  std::vector<std::string> windows;  // window-label patterns
  bool local_only = true;
  std::optional<std::size_t> scope;  // index into PermissionTable::scopes()
};

class PermissionTable {
 public:
  // Expands the capability's grants (sets recursively, "allow-" permissions into command keys)
  // with the placeholders filled in. Fails on data that names an unknown set, a set cycle or an
  // unknown placeholder.
  static Result<PermissionTable> resolve(const Json& definitions, const Placeholders& values);

  // The table of the data compiled into the host, with this build's deployment values.
  static Result<PermissionTable> load();

  // Refuses, before anything runs, a key without an entry, a call from another window or from
  // remote content, and a URL outside the entry's scope.
  Status check(const CallOrigin& origin, const std::string& key, const Json& args) const;

  const std::map<std::string, PermissionEntry>& entries() const { return entries_; }
  const std::vector<UrlScope>& scopes() const { return scopes_; }

 private:
  std::map<std::string, PermissionEntry> entries_;
  std::vector<UrlScope> scopes_;
};

}  // namespace ostrel::shell
