/*
 * Turns the permission JSON into a map from command key to entry. resolve reads the capability's
 * window patterns and local flag, and expands each grant through Resolver: sets recursively, leaf
 * names through command_key. It then attaches an optional URL scope built by fill_patterns. load
 * parses the compiled-in data and supplies the deployment placeholders to resolve. check looks up
 * one key and tests window, locality and scope, in that order.
 */
#include "shell/permission_table.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace ostrel::shell {
namespace {

constexpr std::string_view kAllow = ":allow-";
// Permission names of the shell's core modules (window, app, event) carry it; command keys do not.
constexpr std::string_view kCoreModulePrefix = "core:";

// "core:window:allow-set-always-on-top" -> "plugin:window|set_always_on_top".
std::optional<std::string> command_key(std::string_view permission) {
  // rfind splits at the last ":allow-". A name ending in ":allow-" has no command part and is
  // rejected.
  const auto at = permission.rfind(kAllow);
  if (at == std::string_view::npos || at + kAllow.size() == permission.size()) return std::nullopt;
  auto module = permission.substr(0, at);
  if (module.starts_with(kCoreModulePrefix)) module.remove_prefix(kCoreModulePrefix.size());
  // After "core:" is dropped, the module must be non-empty and hold no ':'. So ":allow-x" and
  // "a:b:allow-x" yield no key, while "fs:allow-read-file" gives module "fs" and command
  // "read_file".
  if (module.empty() || module.find(':') != std::string_view::npos) return std::nullopt;
  std::string command(permission.substr(at + kAllow.size()));
  std::ranges::replace(command, '-', '_');
  return std::string(kPluginCommandPrefix) + std::string(module) + "|" + command;
}

// keys collects command keys in depth-first order and may hold duplicates.
struct Resolver {
  const Json& sets;
  std::vector<std::string> keys;

  // A name found in sets is a set; any other name must map to a command key. open holds the sets
  // on the current path, so re-entering one is a cycle. Erasing on the way out lets one set be
  // reached through two branches without error; its keys are simply added again.
  Status expand(const std::string& id, std::set<std::string>& open) {
    if (sets.contains(id)) {
      if (!open.insert(id).second) return make_error("permission set \"" + id + "\" contains itself");
      for (const auto& member : sets.at(id)) {
        if (!member.is_string()) return make_error("permission set \"" + id + "\" has a member that is not a name");
        if (auto st = expand(member.get<std::string>(), open); !st) return st;
      }
      open.erase(id);
      return ok_status();
    }
    auto key = command_key(id);
    if (!key) return make_error("unknown permission \"" + id + "\"");
    keys.push_back(std::move(*key));
    return ok_status();
  }
};

// Each entry must be an object with a text "url". A placeholder error aborts the whole list, while
// a fill that yields no value drops just that pattern.
Result<std::vector<std::string>> fill_patterns(const Json& list, const Placeholders& values) {
  std::vector<std::string> out;
  if (!list.is_array()) return make_error("scope is not a list");
  for (const auto& item : list) {
    if (!item.is_object() || !item.contains("url") || !item.at("url").is_string()) {
      return make_error("scope entry without a \"url\" pattern");
    }
    auto filled = fill_placeholders(item.at("url").get<std::string>(), values);
    if (!filled) return make_error(filled.error());
    if (*filled) out.push_back(std::move(**filled));
  }
  return out;
}

}  // namespace

Result<PermissionTable> PermissionTable::resolve(const Json& definitions, const Placeholders& values) {
  if (!definitions.is_object() || !definitions.contains("sets") || !definitions.contains("capability")) {
    return make_error("permission data needs \"sets\" and \"capability\"");
  }
  const Json& sets = definitions.at("sets");
  const Json& capability = definitions.at("capability");
  if (!sets.is_object() || !capability.is_object()) return make_error("malformed permission data");

  PermissionTable table;
  std::vector<std::string> windows;
  // A missing "windows" list gives no patterns and fails below. Every grant shares the same list.
  for (const auto& w : capability.value("windows", Json::array())) {
    if (!w.is_string()) return make_error("window pattern is not a text");
    windows.push_back(w.get<std::string>());
  }
  if (windows.empty()) return make_error("the capability names no window");
  // Grants apply to local content only unless the capability sets "local" to false.
  const bool local_only = capability.value("local", true);

  for (const auto& grant : capability.value("permissions", Json::array())) {
    std::string id;
    std::optional<std::size_t> scope;
    if (grant.is_string()) {
      id = grant.get<std::string>();
    } else if (grant.is_object() && grant.contains("identifier") && grant.at("identifier").is_string()) {
      id = grant.at("identifier").get<std::string>();
      UrlScope url_scope;
      auto allow = fill_patterns(grant.value("allow", Json::array()), values);
      if (!allow) return make_error(id + ": " + allow.error());
      auto deny = fill_patterns(grant.value("deny", Json::array()), values);
      if (!deny) return make_error(id + ": " + deny.error());
      url_scope.allow = std::move(*allow);
      url_scope.deny = std::move(*deny);
      table.scopes_.push_back(std::move(url_scope));
      // Entries refer to scopes by index, so scopes_ must only ever be appended to.
      scope = table.scopes_.size() - 1;
    } else {
      return make_error("malformed grant in the capability");
    }
    Resolver resolver{sets, {}};
    std::set<std::string> open;
    if (auto st = resolver.expand(id, open); !st) return make_error(st.error());
    // Every key gets the same windows and local flag whichever grant names it. A scope is only
    // ever set, never cleared: a key granted once with a scope and once plainly keeps that scope
    // in either order. A later scoped grant replaces an earlier scope.
    for (auto& key : resolver.keys) {
      auto& entry = table.entries_[key];
      entry.windows = windows;
      entry.local_only = local_only;
      if (scope) entry.scope = scope;
    }
  }
  return table;
}

Result<PermissionTable> PermissionTable::load() {
  auto data = parse_strict_json(embedded_permissions_json());
  if (!data) return make_error("permission data: " + data.error());
  auto values = deployment_placeholders();
  if (!values) return make_error(values.error());
  return resolve(*data, *values);
}

Status PermissionTable::check(const CallOrigin& origin, const std::string& key, const Json& args) const {
  // The first failing test decides the error. A key with no entry is refused before the window is
  // looked at.
  const auto it = entries_.find(key);
  if (it == entries_.end()) return make_error(key + " not allowed: no permission grants this command");
  const PermissionEntry& entry = it->second;
  if (std::ranges::none_of(entry.windows, [&](const std::string& p) { return glob_match(p, origin.window_label); })) {
    return make_error(key + " not allowed in window \"" + origin.window_label + "\"");
  }
  if (entry.local_only && !origin.local) return make_error(key + " not allowed from remote content");
  if (entry.scope) {
    // A missing or non-text "url" is tested against the scope as the empty text.
    const auto url = args.is_object() && args.contains("url") && args.at("url").is_string()
                         ? args.at("url").get<std::string>()
                         : std::string{};
    if (!scopes_.at(*entry.scope).admits(url)) {
      return make_error(key + " not allowed: the address is outside the permitted scope");
    }
  }
  return ok_status();
}

}  // namespace ostrel::shell
