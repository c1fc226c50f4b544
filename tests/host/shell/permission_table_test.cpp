/*
 * Tests building the command permission table from the embedded permission data. Permission sets
 * named by the capability are expanded, and {{NAME}} placeholders in scope URLs are filled from
 * deployment host values. check() admits a call only when the command is granted, the window is
 * named by the capability and the content is local; open_url also needs its url argument to match
 * a scope glob. Refusals come back as text naming the command and the reason, and broken data
 * fails resolution instead of giving an empty table.
 */
#include "shell/permission_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace ostrel::shell {
namespace {

// Host-only values that fill the placeholders in the scope URLs.
Placeholders configured() {
  return {
      {"SITE_HOST", "site.example"},
      {"UPDATE_HOST", "updates.example"},
      {"COGNITO_DOMAIN_HOST", "auth.example"},
      {"COGNITO_DOMAIN_STAGING_HOST", "auth-staging.example"},
  };
}

// Strict-parses the embedded data and resolves it, reporting any failure as a non-fatal
// expectation before returning the table.
PermissionTable embedded_table(const Placeholders& values) {
  auto data = parse_strict_json(embedded_permissions_json());
  EXPECT_TRUE(data.ok()) << data.error();
  auto table = PermissionTable::resolve(*data, values);
  EXPECT_TRUE(table.ok()) << table.error();
  return std::move(table).value();
}

// A call from window main at the app's own URL; the third field marks the content as local, as the
// remote-content refusal below shows.
const CallOrigin kMain{"main", "ostrel://localhost/index.html", true};

TEST(PermissionTable, ResolvesTheCapabilityIntoTheCommandTable) {
  const auto table = embedded_table(configured());
  std::map<std::string, int> per_module;
  std::set<std::string> window_commands;
  for (const auto& [key, entry] : table.entries()) {
    const auto bar = key.find('|');
    // Keys have the form plugin:<module>|<command>, and substr(7) skips the seven characters of
    // "plugin:".
    ASSERT_TRUE(key.starts_with("plugin:") && bar != std::string::npos) << key;
    const auto module = key.substr(7, bar - 7);
    ++per_module[module];
    if (module == "window") window_commands.insert(key.substr(bar + 1));
    // Each entry allows window main only and local content only, and only open_url has a scope.
    EXPECT_EQ(entry.windows, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(entry.local_only) << key;
    EXPECT_EQ(entry.scope.has_value(), key == "plugin:opener|open_url") << key;
  }
  // 103 is the sum of the per-module counts below (8+1+4+5+22+1+8+1+12+4+4+33).
  EXPECT_EQ(table.entries().size(), 103u);
  const std::map<std::string, int> expected{{"app", 8},   {"deep-link", 1}, {"event", 4},   {"image", 5},
                                            {"menu", 22}, {"opener", 1},    {"path", 8},    {"resources", 1},
                                            {"tray", 12}, {"updater", 4},   {"webview", 4}, {"window", 33}};
  EXPECT_EQ(per_module, expected);
  // The exact window command set; set_size, set_position, show and set_focus are absent, and a
  // later test shows them refused.
  const std::set<std::string> expected_window{"activity_name",
                                              "available_monitors",
                                              "close",
                                              "current_monitor",
                                              "cursor_position",
                                              "get_all_windows",
                                              "inner_position",
                                              "inner_size",
                                              "internal_toggle_maximize",
                                              "is_always_on_top",
                                              "is_closable",
                                              "is_decorated",
                                              "is_enabled",
                                              "is_focused",
                                              "is_fullscreen",
                                              "is_maximizable",
                                              "is_maximized",
                                              "is_minimizable",
                                              "is_minimized",
                                              "is_resizable",
                                              "is_visible",
                                              "minimize",
                                              "monitor_from_point",
                                              "outer_position",
                                              "outer_size",
                                              "primary_monitor",
                                              "scale_factor",
                                              "scene_identifier",
                                              "set_always_on_top",
                                              "start_dragging",
                                              "start_resize_dragging",
                                              "theme",
                                              "title"};
  EXPECT_EQ(window_commands, expected_window);
  ASSERT_EQ(table.scopes().size(), 1u);
  // Placeholders are replaced by the configured hosts, and the list must match in this order.
  EXPECT_EQ(table.scopes()[0].allow,
            (std::vector<std::string>{"https://site.example/*", "https://updates.example/desktop/*",
                                      "https://auth-staging.example/*", "https://auth.example/*"}));
}

TEST(PermissionTable, AdmitsThePagesCallsFromTheMainWindowOnly) {
  const auto table = embedded_table(configured());
  for (const char* key : {"plugin:window|close", "plugin:window|minimize", "plugin:window|set_always_on_top",
                          "plugin:window|start_dragging", "plugin:window|start_resize_dragging", "plugin:app|version",
                          "plugin:event|listen", "plugin:deep-link|get_current", "plugin:updater|check"}) {
    // Each granted command passes from main and is then checked from a second window and from
    // remote content. Each condition gets its own error text.
    EXPECT_TRUE(table.check(kMain, key, Json::object()).ok()) << key;
    const auto other = table.check({"second", kMain.url, true}, key, Json::object());
    ASSERT_FALSE(other.ok()) << key;
    EXPECT_EQ(other.error(), std::string(key) + " not allowed in window \"second\"");
    const auto remote = table.check({"main", "https://evil.example/", false}, key, Json::object());
    ASSERT_FALSE(remote.ok()) << key;
    EXPECT_EQ(remote.error(), std::string(key) + " not allowed from remote content");
  }
}

TEST(PermissionTable, RefusesCommandsNoPermissionGrants) {
  const auto table = embedded_table(configured());
  // Commands that no permission grants, including one without a plugin prefix, a bare module
  // prefix and the empty key, all get the same error text.
  for (const char* key :
       {"plugin:window|set_size", "plugin:window|set_position", "plugin:window|show", "plugin:window|set_focus",
        "plugin:webview|create_webview_window", "plugin:log|log", "plugin:opener|open_path",
        "plugin:opener|reveal_item_in_dir", "screen_get_settings", "plugin:window|", ""}) {
    const auto status = table.check(kMain, key, Json::object());
    ASSERT_FALSE(status.ok()) << key;
    EXPECT_EQ(status.error(), std::string(key) + " not allowed: no permission grants this command");
  }
}

TEST(PermissionTable, OpenUrlStaysInsideItsScope) {
  const auto table = embedded_table(configured());
  // The url is passed as the call's argument object {"url": url}.
  const auto open = [&](const Json& url) { return table.check(kMain, "plugin:opener|open_url", {{"url", url}}); };
  // Host case, a missing path, a query and a fragment do not stop a match.
  for (const char* url : {"https://site.example/", "https://site.example", "https://SITE.example/plans?x=1#top",
                          "https://auth.example/oauth2/authorize?client_id=a&redirect_uri=us.tamsor.desktop%3A%2Fauth",
                          "https://auth-staging.example/login", "https://updates.example/desktop/Ostrel-setup.exe"}) {
    EXPECT_TRUE(open(url).ok()) << url;
  }
  // Refused: http and other schemes, paths outside /desktop/ (including /desktop itself and
  // dot-segments, raw or percent-encoded), look-alike hosts, userinfo, a host only in the query,
  // an explicit port, a space, a backslash, and the empty string.
  for (const char* url :
       {"http://site.example/", "mailto:support@site.example", "tel:123", "https://updates.example/other",
        "https://updates.example/desktop", "https://updates.example/desktop/../secret",
        "https://updates.example/desktop/%2E%2e/secret", "https://site.example.evil.example/",
        "https://site.example@evil.example/", "https://evil.example/?https://site.example/",
        "https://site.example:8443/", "https://site.example/a b", "https://site.example\\@evil.example/",
        "file:///etc/passwd", "javascript:alert(1)", ""}) {
    const auto status = open(url);
    ASSERT_FALSE(status.ok()) << url;
    EXPECT_EQ(status.error(), "plugin:opener|open_url not allowed: the address is outside the permitted scope");
  }
  // A missing url argument and a non-string url are refused too.
  EXPECT_FALSE(table.check(kMain, "plugin:opener|open_url", Json::object()).ok());
  EXPECT_FALSE(open(42).ok());
}

TEST(PermissionTable, UnconfiguredHostsAdmitNoAddress) {
  Placeholders values = configured();
  for (auto& [name, value] : values) value.clear();
  values["SITE_HOST"] = "site.example";
  const auto table = embedded_table(values);
  EXPECT_EQ(table.entries().size(), 103u);
  // Empty host values keep every command but drop the scope URLs that used them.
  EXPECT_EQ(table.scopes()[0].allow, std::vector<std::string>{"https://site.example/*"});
  // Both an address with an empty host and a host that is now unconfigured are refused.
  EXPECT_FALSE(table.check(kMain, "plugin:opener|open_url", {{"url", "https:///x"}}).ok());
  EXPECT_FALSE(table.check(kMain, "plugin:opener|open_url", {{"url", "https://auth.example/"}}).ok());
}

TEST(PermissionTable, BrokenDataIsAnErrorNotAnEmptyTable) {
  // Each text parses as strict JSON, so every failure below comes from resolve, with an exact
  // message.
  const auto resolve = [](const char* text) {
    auto data = parse_strict_json(text);
    EXPECT_TRUE(data.ok()) << text;
    return PermissionTable::resolve(*data, configured());
  };
  // Cases: an unknown permission, sets that name each other in a cycle, an unknown placeholder
  // (prefixed with the permission's identifier), an empty window list, and a missing "sets" key.
  const struct {
    const char* data;
    const char* error;
  } cases[] = {
      {R"({"sets":{},"capability":{"windows":["main"],"permissions":["window:default"]}})",
       "unknown permission \"window:default\""},
      {R"({"sets":{"a":["b"],"b":["a"]},"capability":{"windows":["main"],"permissions":["a"]}})",
       "permission set \"a\" contains itself"},
      {R"({"sets":{},"capability":{"windows":["main"],"permissions":[{"identifier":"opener:allow-open-url","allow":[{"url":"https://{{NOPE}}/*"}]}]}})",
       "opener:allow-open-url: unknown placeholder {{NOPE}}"},
      {R"({"sets":{},"capability":{"windows":[],"permissions":[]}})", "the capability names no window"},
      {R"({"capability":{}})", "permission data needs \"sets\" and \"capability\""},
  };
  for (const auto& c : cases) {
    const auto table = resolve(c.data);
    ASSERT_FALSE(table.ok()) << c.data;
    EXPECT_EQ(table.error(), c.error);
  }
}

TEST(PermissionTable, BuildsFromThisBuildsDeploymentValues) {
  // Uses this build's own deployment values; the test with cleared values shows the command count
  // does not depend on them.
  const auto table = PermissionTable::load();
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_EQ(table->entries().size(), 103u);
}

// '*' matches any run, including an empty run and slashes, and can skip an earlier 'b' to use a
// later one. Without '*' the match is exact and whole, and text left after the last literal fails.
TEST(GlobMatch, StarSpansAnyRunIncludingSlashes) {
  EXPECT_TRUE(glob_match("https://h/*", "https://h/"));
  EXPECT_TRUE(glob_match("https://h/*", "https://h/a/b?c"));
  EXPECT_TRUE(glob_match("a*b*c", "aXXbYYbc"));
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_FALSE(glob_match("https://h/*", "https://h"));
  EXPECT_FALSE(glob_match("a*b", "aXXbY"));
}

}  // namespace
}  // namespace ostrel::shell
