#include "preferences/preferences_commands.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

class PreferencesCommandsTest : public ::testing::Test {
 protected:
  std::filesystem::path config() const { return tmp_ / "config"; }
  std::filesystem::path file() const { return config() / "preferences.json"; }

  std::shared_ptr<PreferencesState> load() { return load_preferences_state(Result<std::filesystem::path>(config())); }
  std::shared_ptr<PreferencesState> load_with(std::string_view text) {
    std::filesystem::create_directories(config());
    write_text(file(), text);
    return load();
  }

  TempDir tmp_;
};

TEST_F(PreferencesCommandsTest, NoFileGivesNullsAndTheFirstChangeWritesAllFiveKeys) {
  auto state = load();
  EXPECT_TRUE(std::filesystem::is_directory(config()));
  EXPECT_EQ(state->path, file());
  EXPECT_FALSE(preferences_get_overlay(*state).has_value());
  EXPECT_FALSE(preferences_get_language(*state).has_value());
  EXPECT_FALSE(preferences_get_mic_notice(*state).has_value());
  EXPECT_FALSE(preferences_get_controls_collapsed(*state).has_value());
  EXPECT_FALSE(std::filesystem::exists(file()));

  ASSERT_TRUE(preferences_set_overlay(*state, true).ok());
  EXPECT_EQ(read_text(file()),
            "{\n  \"language\": null,\n  \"overlay\": true,\n  \"controlsCollapsed\": null,\n"
            "  \"micNoticeAccepted\": null,\n  \"micNotice\": null\n}");
  EXPECT_EQ(preferences_get_overlay(*state), true);
  // Only the file remains: the temporary file it was written through is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config()), std::filesystem::directory_iterator()), 1);
}

TEST_F(PreferencesCommandsTest, EverySetterStoresItsValueVerbatim) {
  auto state = load();
  ASSERT_TRUE(preferences_set_language(*state, "").ok());
  ASSERT_TRUE(preferences_set_controls_collapsed(*state, false).ok());
  ASSERT_TRUE(preferences_set_mic_notice(*state, "not a date", "昨日").ok());
  EXPECT_EQ(preferences_get_language(*state), std::string(""));
  EXPECT_EQ(preferences_get_controls_collapsed(*state), false);
  EXPECT_EQ(preferences_get_mic_notice(*state), (MicNoticeAcceptance{"not a date", "昨日"}));

  // A fresh state reads back what the setters wrote.
  auto reloaded = load();
  EXPECT_EQ(preferences_get_language(*reloaded), std::string(""));
  EXPECT_EQ(preferences_get_mic_notice(*reloaded), (MicNoticeAcceptance{"not a date", "昨日"}));
  EXPECT_FALSE(preferences_get_overlay(*reloaded).has_value());
}

TEST_F(PreferencesCommandsTest, UnknownKeysGoAndMicNoticeAcceptedStaysAtTheNextChange) {
  auto state = load_with(R"({"micNoticeAccepted": true, "extra": [1, 2], "language": "ja"})");
  EXPECT_EQ(preferences_get_language(*state), std::string("ja"));
  ASSERT_TRUE(preferences_set_overlay(*state, false).ok());
  EXPECT_EQ(read_text(file()),
            "{\n  \"language\": \"ja\",\n  \"overlay\": false,\n  \"controlsCollapsed\": null,\n"
            "  \"micNoticeAccepted\": true,\n  \"micNotice\": null\n}");
}

TEST_F(PreferencesCommandsTest, UnreadableFileIsLeftAloneUntilTheNextChange) {
  const std::string text = R"({"overlay": "yes", "language": "en"})";
  auto state = load_with(text);
  EXPECT_FALSE(preferences_get_language(*state).has_value());
  EXPECT_EQ(read_text(file()), text);
  ASSERT_TRUE(preferences_set_controls_collapsed(*state, true).ok());
  EXPECT_EQ(read_text(file()),
            "{\n  \"language\": null,\n  \"overlay\": null,\n  \"controlsCollapsed\": true,\n"
            "  \"micNoticeAccepted\": null,\n  \"micNotice\": null\n}");
}

TEST_F(PreferencesCommandsTest, FolderThatCannotBeCreatedRejectsSettersButKeepsValuesInMemory) {
  write_text(config(), "a file where the folder should be");
  auto state = load();
  EXPECT_FALSE(preferences_get_overlay(*state).has_value());

  auto set = preferences_set_overlay(*state, true);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "好みを保存できません: Not a directory (os error 20)");
  auto set_notice = preferences_set_mic_notice(*state, "v", "t");
  ASSERT_FALSE(set_notice.ok());
  EXPECT_EQ(set_notice.error(), "好みを保存できません: Not a directory (os error 20)");

  EXPECT_EQ(preferences_get_overlay(*state), true);
  EXPECT_EQ(preferences_get_mic_notice(*state), (MicNoticeAcceptance{"v", "t"}));
}

TEST_F(PreferencesCommandsTest, FailedWriteLeavesThePreviousFileWhole) {
  auto state = load();
  ASSERT_TRUE(preferences_set_language(*state, "en").ok());
  const std::string before = read_text(file());

  // A file-size limit below the file's length makes the write fail part-way, like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto set = preferences_set_language(*state, "ja");
  ::setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "好みを保存できません: File too large (os error 27)");
  EXPECT_EQ(read_text(file()), before);
  EXPECT_EQ(preferences_get_language(*state), std::string("ja"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config()), std::filesystem::directory_iterator()), 1);
}

TEST_F(PreferencesCommandsTest, TextThatCannotBeWrittenOutRejectsWithTheWriterError) {
  auto state = load();
  auto set = preferences_set_language(*state, "\xff");
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with("好みを書き出せません: ")) << set.error();
  EXPECT_GT(set.error().size(), std::string("好みを書き出せません: ").size());
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(preferences_get_language(*state), std::string("\xff"));
}

TEST_F(PreferencesCommandsTest, PoisonedStateReadsAbsentAndRefusesChanges) {
  auto state = load_with(R"({"overlay": true, "language": "ja"})");
  const std::string before = read_text(file());
  state->prefs.poison();
  EXPECT_FALSE(preferences_get_overlay(*state).has_value());
  EXPECT_FALSE(preferences_get_language(*state).has_value());
  EXPECT_FALSE(preferences_get_mic_notice(*state).has_value());
  EXPECT_FALSE(preferences_get_controls_collapsed(*state).has_value());
  for (const Status& set : {preferences_set_overlay(*state, false), preferences_set_language(*state, "en"),
                            preferences_set_mic_notice(*state, "v", "t"),
                            preferences_set_controls_collapsed(*state, true)}) {
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error(), "好みを更新できません");
  }
  EXPECT_EQ(read_text(file()), before);
}

TEST_F(PreferencesCommandsTest, UnresolvableFolderMeansTheCurrentFolder) {
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(tmp_.path());
  write_text(tmp_ / "preferences.json", R"({"language": "ja"})");
  auto state = load_preferences_state(Result<std::filesystem::path>(make_error("HOME is not set")));
  std::filesystem::current_path(saved);
  EXPECT_EQ(state->path, std::filesystem::path(".") / "preferences.json");
  EXPECT_EQ(preferences_get_language(*state), std::string("ja"));
}

}  // namespace
}  // namespace ostrel
