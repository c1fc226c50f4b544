/*
 * Tests that PluginCommands refuses calls before they run, checks arguments, and applies admitted
 * commands to the labelled window or to the app. SetUp resolves the embedded permission table with
 * fixed test hosts. It gives the router a hook that maps only "main" to a real offscreen QWindow,
 * and a fixed deep-link answer. Each test sends command keys through call(), which expects exactly
 * one reply during handle(). The test then compares that reply with the window's state or with
 * what RecordingShellApp recorded. Modules served through serve_module receive only the commands
 * that the table admits.
 */
#include "shell/plugin_commands.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <memory>

#include "support/recording_shell_app.hpp"

namespace ostrel::shell {
namespace {

// Records every key the router passes on and answers each with "forwarded", so a test can see
// which commands reached a served module.
class ForwardedModule : public PluginRouter {
 public:
  void handle(const CallOrigin&, const std::string& key, const Json&, PluginReply reply) override {
    keys.push_back(key);
    reply(Json("forwarded"));
  }
  std::vector<std::string> keys;
};

// A call from the main window at the local page; changing its URL and last field, or its label,
// draws the refusals checked below.
const CallOrigin kMain{"main", "ostrel://localhost/index.html", true};

class PluginCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Lets QWindow be created and shown with no display; it must be set before the QGuiApplication
    // below is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "shell_commands_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the web engine linked into the shell tears down its GL context in a
    // post-routine that crashes once thread storage is gone at exit.
    static QGuiApplication* qt = new QGuiApplication(argc, argv);
    (void)qt;
  }

  void SetUp() override {
    window_ = std::make_unique<QWindow>();
    window_->resize(800, 600);
    window_->show();
    auto data = parse_strict_json(embedded_permissions_json());
    ASSERT_TRUE(data.ok());
    // Substitutes the host placeholders of the embedded table with test hosts, so site.example is
    // the opener scope used below.
    auto table = PermissionTable::resolve(*data, {{"SITE_HOST", "site.example"},
                                                  {"UPDATE_HOST", "updates.example"},
                                                  {"COGNITO_DOMAIN_HOST", "auth.example"},
                                                  {"COGNITO_DOMAIN_STAGING_HOST", ""}});
    ASSERT_TRUE(table.ok()) << table.error();
    PluginCommands::Hooks hooks;
    // Only "main" resolves to a window; any other label gives nullptr, which the router answers
    // with "window not found".
    hooks.window = [this](const std::string& label) { return label == "main" ? window_.get() : nullptr; };
    hooks.deep_link_current = [] { return Json::array({"us.tamsor.desktop:/auth/callback?code=1"}); };
    router_ = std::make_unique<PluginCommands>(app_, std::move(*table), hooks);
  }

  // Expects the reply synchronously inside handle: answers counts callbacks, so a missing or
  // doubled reply fails the test, and a missing one also returns a "no answer" error.
  Result<Json> call(const std::string& key, const Json& args = Json::object(), const CallOrigin& origin = kMain) {
    std::optional<Result<Json>> answer;
    int answers = 0;
    router_->handle(origin, key, args, [&](Result<Json> result) {
      ++answers;
      answer.emplace(std::move(result));
    });
    EXPECT_EQ(answers, 1) << key;
    return answer.value_or(make_error("no answer"));
  }

  test::RecordingShellApp app_;
  std::unique_ptr<QWindow> window_;
  std::unique_ptr<PluginCommands> router_;
};

// Each refusal has its own reason: remote origin, wrong window, and a command that no permission
// grants. The final checks prove that none of them touched the window.
TEST_F(PluginCommandsTest, RefusedCallsNeverRun) {
  const Json main_label{{"label", "main"}};
  const auto remote = call("plugin:window|close", main_label, {"main", "https://evil.example/", false});
  ASSERT_FALSE(remote.ok());
  EXPECT_EQ(remote.error(), "plugin:window|close not allowed from remote content");
  const auto other = call("plugin:window|minimize", main_label, {"second", kMain.url, true});
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), "plugin:window|minimize not allowed in window \"second\"");
  const auto resize = call("plugin:window|set_size", {{"label", "main"}, {"value", {{"width", 10}, {"height", 10}}}});
  ASSERT_FALSE(resize.ok());
  EXPECT_EQ(resize.error(), "plugin:window|set_size not allowed: no permission grants this command");
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->windowStates().testFlag(Qt::WindowMinimized));
  EXPECT_EQ(window_->size(), QSize(800, 600));
}

// Only the site host is in scope. Both an address on another listed host and an extra "with"
// argument are refused, so app_.opened must hold the single allowed URL.
TEST_F(PluginCommandsTest, OpenUrlOpensOnlyAddressesInScope) {
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://site.example/plans"}}).ok());
  const auto outside = call("plugin:opener|open_url", {{"url", "https://evil.example/"}});
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "plugin:opener|open_url not allowed: the address is outside the permitted scope");
  EXPECT_FALSE(call("plugin:opener|open_url", {{"url", "https://updates.example/other"}}).ok());
  EXPECT_FALSE(call("plugin:opener|open_url", {{"url", "https://site.example/"}, {"with", "firefox"}}).ok());
  EXPECT_EQ(app_.opened, std::vector<std::string>{"https://site.example/plans"});
}

TEST_F(PluginCommandsTest, WindowCommandsActOnTheLabelledWindow) {
  const Json main_label{{"label", "main"}};
  ASSERT_TRUE(call("plugin:window|set_always_on_top", {{"label", "main"}, {"value", true}}).ok());
  EXPECT_TRUE(window_->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(*call("plugin:window|is_always_on_top", main_label), Json(true));
  ASSERT_TRUE(call("plugin:window|set_always_on_top", {{"label", "main"}, {"value", false}}).ok());
  EXPECT_FALSE(window_->flags().testFlag(Qt::WindowStaysOnTopHint));

  // A string where a boolean is expected is rejected with the argument name and both types in the
  // message.
  const auto bad_value = call("plugin:window|set_always_on_top", {{"label", "main"}, {"value", "yes"}});
  ASSERT_FALSE(bad_value.ok());
  EXPECT_EQ(bad_value.error(),
            "invalid argument `value` of command plugin:window|set_always_on_top: expected a boolean, got a string");
  const auto direction = call("plugin:window|start_resize_dragging", {{"label", "main"}, {"value", "Up"}});
  ASSERT_FALSE(direction.ok());
  EXPECT_EQ(direction.error(),
            "invalid argument `value` of command plugin:window|start_resize_dragging: unknown direction Up");
  // No button is down here: a move or resize would outlive the gesture that asked for it.
  const auto late = call("plugin:window|start_dragging", main_label);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "cannot move the window: the primary mouse button is not pressed");
  EXPECT_FALSE(call("plugin:window|start_resize_dragging", {{"label", "main"}, {"value", "SouthEast"}}).ok());
  // An unknown label and a missing label both fail before any window is touched.
  const auto missing = call("plugin:window|close", {{"label", "settings"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "window not found");
  EXPECT_FALSE(call("plugin:window|close", Json::object()).ok());

  // Reports the 800 by 600 size set in SetUp.
  EXPECT_EQ(*call("plugin:window|inner_size", main_label), (Json{{"width", 800}, {"height", 600}}));
  EXPECT_EQ(*call("plugin:window|is_minimized", main_label), Json(false));
  ASSERT_TRUE(call("plugin:window|minimize", main_label).ok());
  EXPECT_TRUE(window_->windowStates().testFlag(Qt::WindowMinimized));
  ASSERT_TRUE(call("plugin:window|close", main_label).ok());
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(PluginCommandsTest, AppEventDeepLinkAndForwardedModules) {
  EXPECT_EQ(*call("plugin:app|version"), Json("0.1.1"));
  EXPECT_EQ(*call("plugin:deep-link|get_current"), Json::array({"us.tamsor.desktop:/auth/callback?code=1"}));
  // Each listen returns its own id; unlisten takes that id back and answers null.
  const auto first = call("plugin:event|listen", {{"event", "deep-link://new-url"}, {"target", {{"kind", "Any"}}}});
  const auto second = call("plugin:event|listen", {{"event", "ostrel://frame-ready"}, {"target", {{"kind", "Any"}}}});
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(*call("plugin:event|unlisten", {{"event", "deep-link://new-url"}, {"eventId", *first}}), Json(nullptr));

  // Admitted by the table but served by nobody here.
  const auto menu = call("plugin:menu|new");
  ASSERT_FALSE(menu.ok());
  EXPECT_EQ(menu.error(), "command plugin:menu|new not found");

  // Attaches the module for "updater" after construction; the router forwards only the commands
  // the table admits, so keys ends up holding just check.
  auto updater = std::make_shared<ForwardedModule>();
  router_->serve_module("updater", updater);
  EXPECT_EQ(*call("plugin:updater|check"), Json("forwarded"));
  EXPECT_FALSE(call("plugin:updater|rollback").ok());  // not in the table: never forwarded
  EXPECT_EQ(updater->keys, std::vector<std::string>{"plugin:updater|check"});
}

}  // namespace
}  // namespace ostrel::shell
