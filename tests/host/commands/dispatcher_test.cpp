#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include "preferences/preferences.hpp"
#include "support/fake_app.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using test::FakeApp;
using test::Replies;

class DispatcherTest : public ::testing::Test {
 protected:
  void register_preferences() {
    prefs_ = load_preferences_state(Result<std::filesystem::path>(tmp_.path()));
    app_.states().manage(prefs_);
  }

  Replies call(const std::string& name, const std::string& args) {
    Replies replies;
    EXPECT_TRUE(invoke_handler(app_, name, Json::parse(args), replies.channel())) << name;
    EXPECT_EQ(replies.got.size(), 1u) << name;
    return replies;
  }

  test::TempDir tmp_;
  FakeApp app_;
  std::shared_ptr<PreferencesState> prefs_;
};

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
  EXPECT_EQ(call("preferences_set_mic_notice", R"({"acceptedAt": "t"})").rejection(),
            "invalid argument `version` of command preferences_set_mic_notice: the key is missing");
  EXPECT_EQ(*prefs_->prefs.lock().value(), Preferences{});
  EXPECT_FALSE(std::filesystem::exists(prefs_->path));
}

TEST_F(DispatcherTest, BodyMessagesBecomeTheRejection) {
  register_preferences();
  prefs_->prefs.poison();
  EXPECT_EQ(call("preferences_set_overlay", R"({"overlay": true})").rejection(), "好みを更新できません");
  EXPECT_EQ(call("preferences_get_overlay", "{}").json(), Json(nullptr));
}

TEST_F(DispatcherTest, PreferenceCommandsBeforeTheStateExistsAreRejected) {
  EXPECT_EQ(call("preferences_get_language", "{}").rejection(),
            "command preferences_get_language: state PreferencesState is not registered yet");
}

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
