/*
 * Drives invoke_handler through a FakeApp to check how commands are matched by name, how their
 * JSON arguments are read or rejected, and how each command's reply comes back. The fixture can
 * register preferences state in the app's state registry. Each call drains the app's queued tasks
 * and then expects exactly one reply, whether it is a value or a rejection. Tests that register
 * nothing get the "not registered yet" rejection, which names the command and the missing state
 * type. MemoryStore keeps secrets in a map, so the token commands can be checked without a
 * platform secret store.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <map>

#include "auth/secret_store.hpp"
#include "capture/capture_fakes.hpp"
#include "preferences/preferences.hpp"
#include "support/fake_app.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using test::FakeApp;
using test::Replies;

// A store in memory, standing in for the one the start-up makes.
class MemoryStore : public auth::SecretStore {
 public:
  // A missing entry comes back as an empty optional rather than an error. That is why
  // secure_token_get answers null once the token is deleted.
  auth::StoreResult<std::optional<std::string>> read(const auth::EntryName& entry) override {
    auto it = entries.find(key(entry));
    if (it == entries.end()) return std::optional<std::string>{};
    return std::optional<std::string>{it->second};
  }
  // Writing overwrites any earlier secret under the same key and never fails.
  auth::StoreResult<std::monostate> write(const auth::EntryName& entry, const std::string& secret) override {
    entries[key(entry)] = secret;
    return std::monostate{};
  }
  // Removing an entry that is absent also succeeds.
  auth::StoreResult<std::monostate> remove(const auth::EntryName& entry) override {
    entries.erase(key(entry));
    return std::monostate{};
  }

  // This map is public so tests can compare exactly what the token commands stored.
  std::map<std::string, std::string> entries;

 private:
  // The key joins service and user with a slash. For example, service "s" and user "u" give "s/u",
  // which is the form the token test compares against.
  static std::string key(const auth::EntryName& entry) { return entry.service + "/" + entry.user; }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Loads preferences from the empty temporary folder, so nothing is on disk yet, and registers
  // the shared state where the preference commands look it up. prefs_ keeps a handle so tests can
  // inspect the state or poison it.
  void register_preferences() {
    prefs_ = load_preferences_state(Result<std::filesystem::path>(tmp_.path()));
    app_.states().manage(prefs_);
  }

  // invoke_handler returns only whether the name matched. A reply may be sent later from a task,
  // so tasks are run before the replies are counted.
  Replies call(const std::string& name, const std::string& args) {
    Replies replies;
    EXPECT_TRUE(invoke_handler(app_, name, Json::parse(args), replies.channel())) << name;
    app_.run_tasks();
    EXPECT_EQ(replies.got.size(), 1u) << name;
    return replies;
  }

  // Declared before app_ and prefs_, so it is destroyed after them and the folder outlives the
  // state that points into it.
  test::TempDir tmp_;
  FakeApp app_;
  std::shared_ptr<PreferencesState> prefs_;
};

// The mic notice reads as null before it is set. Unknown keys such as "unused" and "ignored" are
// accepted and dropped.
TEST_F(DispatcherTest, PreferenceCommandsRoundTrip) {
  register_preferences();
  EXPECT_EQ(call("preferences_get_mic_notice", "{}").json(), Json(nullptr));
  EXPECT_EQ(call("preferences_set_mic_notice", R"({"version": "2026-11-15", "acceptedAt": "2026-11-20T08:00:00.000Z"})")
                .json(),
            Json(nullptr));
  EXPECT_EQ(call("preferences_get_mic_notice", "{}").json(),
            Json::parse(R"({"version": "2026-11-15", "acceptedAt": "2026-11-20T08:00:00.000Z"})"));
  EXPECT_EQ(call("preferences_set_language", R"({"language": "ja"})").json(), Json(nullptr));
  EXPECT_EQ(call("preferences_get_language", "{}").json(), Json("ja"));
  EXPECT_EQ(call("preferences_set_overlay", R"({"overlay": true, "unused": [1]})").json(), Json(nullptr));
  EXPECT_EQ(call("preferences_get_overlay", R"({"ignored": true})").json(), Json(true));
  EXPECT_EQ(call("preferences_set_controls_collapsed", R"({"collapsed": false})").json(), Json(nullptr));
  EXPECT_EQ(call("preferences_get_controls_collapsed", "{}").json(), Json(false));
}

// Covers a missing key, a null value, a number or string where a bool is expected, a wrongly cased
// key and an array where a string is expected. Each is rejected with a message that names the
// command.
TEST_F(DispatcherTest, BadArgumentsChangeNothing) {
  register_preferences();
  const std::pair<const char*, const char*> cases[] = {
      {"preferences_set_mic_notice", R"({"acceptedAt": "t"})"},
      {"preferences_set_mic_notice", R"({"version": "v", "acceptedAt": null})"},
      {"preferences_set_overlay", R"({"overlay": 1})"},
      {"preferences_set_overlay", R"({"Overlay": true})"},
      {"preferences_set_language", R"({"language": ["ja"]})"},
      {"preferences_set_controls_collapsed", R"({"collapsed": "false"})"},
  };
  for (const auto& [name, args] : cases) {
    SCOPED_TRACE(std::string(name) + " " + args);
    auto replies = call(name, args);
    EXPECT_TRUE(replies.rejection().starts_with("invalid argument `")) << replies.rejection();
    EXPECT_NE(replies.rejection().find(name), std::string::npos);
  }
  // The exact wording of a missing-key rejection, with the key and command filled in.
  EXPECT_EQ(call("preferences_set_mic_notice", R"({"acceptedAt": "t"})").rejection(),
            "invalid argument `version` of command preferences_set_mic_notice: the key is missing");
  // The preferences still equal the defaults and no file was written, so no rejected call changed
  // anything, even partly.
  EXPECT_EQ(*prefs_->prefs.lock().value(), Preferences{});
  EXPECT_FALSE(std::filesystem::exists(prefs_->path));
}

TEST_F(DispatcherTest, BodyMessagesBecomeTheRejection) {
  register_preferences();
  // Poisoning the guarded preferences makes the setter's body fail, and its message becomes the
  // rejection text unchanged. The getter answers null instead of rejecting.
  prefs_->prefs.poison();
  EXPECT_EQ(call("preferences_set_overlay", R"({"overlay": true})").rejection(), "好みを更新できません");
  EXPECT_EQ(call("preferences_get_overlay", "{}").json(), Json(nullptr));
}

// No register_preferences here, so the state lookup fails before any body runs.
TEST_F(DispatcherTest, PreferenceCommandsBeforeTheStateExistsAreRejected) {
  EXPECT_EQ(call("preferences_get_language", "{}").rejection(),
            "command preferences_get_language: state PreferencesState is not registered yet");
}

// Both commands reject until their service is registered. Each service is then registered under
// its base pointer type, which is the type the commands look up.
TEST_F(DispatcherTest, PlatformCommandsUseTheServicesHandedIn) {
  EXPECT_EQ(call("secure_token_get", "{}").rejection(),
            "command secure_token_get: state SecretStore is not registered yet");
  EXPECT_EQ(call("screen_list_targets", "{}").rejection(),
            "command screen_list_targets: state CapturePlatform is not registered yet");

  auto store = std::make_shared<MemoryStore>();
  app_.states().manage(std::shared_ptr<auth::SecretStore>(store));
  EXPECT_EQ(call("secure_token_set", R"({"token": "t1"})").json(), Json(nullptr));
  // The token is stored under a single fixed service/user entry.
  EXPECT_EQ(store->entries, (std::map<std::string, std::string>{{"us.tamsor.desktop/refresh_token", "t1"}}));
  EXPECT_EQ(call("secure_token_get", "{}").json(), Json("t1"));
  EXPECT_EQ(call("secure_token_delete", "{}").json(), Json(nullptr));
  EXPECT_EQ(call("secure_token_get", "{}").json(), Json(nullptr));

  auto platform = std::make_shared<test::FakePlatform>(std::make_shared<test::FakeClock>());
  // One primary monitor. The reply builds its label from the device name, the size and the primary
  // mark.
  platform->monitors = {{"DP-1", {0, 0, 1920, 1080}, true}};
  app_.states().manage(std::shared_ptr<capture::CapturePlatform>(platform));
  EXPECT_EQ(call("screen_list_targets", "{}").json(),
            Json::parse(
                R"([{"label": "画面全体（DP-1） 1920x1080 ＊主", "target": {"kind": "monitor", "device": "DP-1"}}])"));
}

// All four calls are queued before any of them runs, so no reply exists until run_tasks. The first
// get sees the set and the last get sees the delete, which shows the tasks run in the order they
// were invoked.
TEST_F(DispatcherTest, TokenCommandsLeaveTheMainThreadAndKeepTheirOrder) {
  auto store = std::make_shared<MemoryStore>();
  app_.states().manage(std::shared_ptr<auth::SecretStore>(store));
  Replies set, get, removed, after;
  ASSERT_TRUE(invoke_handler(app_, "secure_token_set", Json{{"token", "t2"}}, set.channel()));
  ASSERT_TRUE(invoke_handler(app_, "secure_token_get", Json::object(), get.channel()));
  ASSERT_TRUE(invoke_handler(app_, "secure_token_delete", Json::object(), removed.channel()));
  ASSERT_TRUE(invoke_handler(app_, "secure_token_get", Json::object(), after.channel()));
  EXPECT_TRUE(set.got.empty() && get.got.empty() && removed.got.empty() && after.got.empty());
  app_.run_tasks();
  EXPECT_EQ(set.json(), Json(nullptr));
  EXPECT_EQ(get.json(), Json("t2"));
  EXPECT_EQ(removed.json(), Json(nullptr));
  EXPECT_EQ(after.json(), Json(nullptr));
}

// A changed case, a trailing space, a truncated name, camel case and a plugin-style name all fail
// to match. For each, invoke_handler returns false and sends no reply.
TEST_F(DispatcherTest, NamesAreExact) {
  register_preferences();
  for (const char* name : {"Preferences_get_overlay", "PREFERENCES_GET_OVERLAY", "preferences_get_overlay ",
                           "preferences_get_overla", "preferences_getOverlay", "plugin:opener|open_url"}) {
    SCOPED_TRACE(name);
    Replies replies;
    EXPECT_FALSE(invoke_handler(app_, name, Json::object(), replies.channel()));
    EXPECT_TRUE(replies.got.empty());
  }
}

}  // namespace
}  // namespace ostrel
