/*
 * Tests the preferences commands over a temporary config folder. load_preferences_state creates
 * the folder and reads preferences.json into a shared PreferencesState. The getters return empty
 * optionals for null, unread or poisoned values. Each setter changes one field and rewrites the
 * whole file with five keys in fixed order through a temporary file. A setter that cannot save
 * leaves both memory and file unchanged. Values are stored verbatim, and the file's size is capped
 * at what the reader accepts.
 */
#include "preferences/preferences_commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "common/settings_file.hpp"
#include "support/file_size_limit.hpp"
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

  // Wraps the config path as a successful Result, the form load_preferences_state takes.
  std::shared_ptr<PreferencesState> load() { return load_preferences_state(Result<std::filesystem::path>(config())); }
  // Writes the raw text first so the load reads exactly it.
  std::shared_ptr<PreferencesState> load_with(std::string_view text) {
    std::filesystem::create_directories(config());
    write_text(file(), text);
    return load();
  }

  TempDir tmp_;
};

// Without a file every getter is empty and only the folder is created. The first change writes all
// keys, unset ones as null, with two-space indent and no trailing newline.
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

// No validation: an empty language and arbitrary mic-notice strings are kept and survive a reload.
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

// Unknown keys are dropped at the rewrite; micNoticeAccepted is carried over although no getter
// reads it.
TEST_F(PreferencesCommandsTest, UnknownKeysGoAndMicNoticeAcceptedStaysAtTheNextChange) {
  auto state = load_with(R"({"micNoticeAccepted": true, "extra": [1, 2], "language": "ja"})");
  EXPECT_EQ(preferences_get_language(*state), std::string("ja"));
  ASSERT_TRUE(preferences_set_overlay(*state, false).ok());
  EXPECT_EQ(read_text(file()),
            "{\n  \"language\": \"ja\",\n  \"overlay\": false,\n  \"controlsCollapsed\": null,\n"
            "  \"micNoticeAccepted\": true,\n  \"micNotice\": null\n}");
}

// One wrongly typed key makes the whole file unread, so "en" is lost too. The file stays as it is
// until a setter rewrites it from defaults plus the new value.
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

// For each fault, three setters fail with "prefix: OS message" while memory, file type and file
// text stay as they were.
TEST_F(PreferencesCommandsTest, FailedSaveChangesNeitherFileNorMemory) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& config, const std::filesystem::path& file)> fault;
    const char* error;
  } cases[] = {
      {"full disk", nullptr, "好みを保存できません: File too large (os error 27)"},
      {"a file where the folder should be",
       [](const auto& config, const auto&) {
         std::filesystem::remove_all(config);
         write_text(config, "not a folder");
       },
       "好みを保存できません: Not a directory (os error 20)"},
      {"a folder where the file should be",
       [](const auto&, const auto& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       },
       "好みを保存できません: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(config());
    auto state = load();
    ASSERT_TRUE(preferences_set_language(*state, "en").ok());
    ASSERT_TRUE(preferences_set_mic_notice(*state, "v1", "t1").ok());
    if (c.fault) c.fault(config(), file());
    // symlink_status reads the entry itself, so the check also catches a folder or a link
    // replacing the file.
    const auto kind = std::filesystem::symlink_status(file()).type();
    // Gives "" for anything but a regular file, so absent or folder entries compare the same way.
    const auto text = [&] { return kind == std::filesystem::file_type::regular ? read_text(file()) : ""; };
    const std::string before = text();
    {
      // Held only inside this block, so the recovery save below runs without the size limit.
      std::optional<test::FileSizeLimit> full_disk;
      if (!c.fault) full_disk.emplace(16);
      for (const Status& set : {preferences_set_language(*state, "ja"), preferences_set_mic_notice(*state, "v2", "t2"),
                                preferences_set_overlay(*state, true)}) {
        ASSERT_FALSE(set.ok());
        EXPECT_EQ(set.error(), c.error);
      }
    }
    EXPECT_EQ(std::filesystem::symlink_status(file()).type(), kind);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(preferences_get_language(*state), std::string("en"));
    EXPECT_EQ(preferences_get_mic_notice(*state), (MicNoticeAcceptance{"v1", "t1"}));
    EXPECT_FALSE(preferences_get_overlay(*state).has_value());

    // Once the fault is gone, the next save of another field writes none of the refused values; a
    // removed folder is created again.
    std::filesystem::remove_all(config());
    ASSERT_TRUE(preferences_set_controls_collapsed(*state, true).ok());
    EXPECT_EQ(read_text(file()),
              "{\n  \"language\": \"en\",\n  \"overlay\": null,\n  \"controlsCollapsed\": true,\n"
              "  \"micNoticeAccepted\": null,\n  \"micNotice\": {\n    \"version\": \"v1\",\n"
              "    \"acceptedAt\": \"t1\"\n  }\n}");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config()), std::filesystem::directory_iterator()), 1);
  }
}

// Two 600,000-byte values make about 1,200,000 bytes, over the 1,048,576 the reader accepts, so
// the save is refused before the file or memory changes.
TEST_F(PreferencesCommandsTest, ValuesWhoseFileTheReaderWouldRefuseAreRefused) {
  auto state = load();
  const std::string big(600'000, 'a');
  ASSERT_TRUE(preferences_set_language(*state, big).ok());
  const std::string before = read_text(file());

  // Two values of 600 kB make a file longer than the reader accepts.
  auto set = preferences_set_mic_notice(*state, big, "t");
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with("好みを保存できません: 1200"));
  EXPECT_TRUE(set.error().ends_with("bytes, longer than the 1048576 bytes a settings file may hold")) << set.error();
  EXPECT_EQ(read_text(file()), before);
  EXPECT_FALSE(preferences_get_mic_notice(*state).has_value());

  // A file of exactly the cap is written and read back at the next start.
  const std::size_t overhead = before.size() - big.size();
  const std::string fits(kMaxSettingsFileBytes - overhead, 'b');
  ASSERT_TRUE(preferences_set_language(*state, fits).ok());
  EXPECT_EQ(read_text(file()).size(), kMaxSettingsFileBytes);
  EXPECT_EQ(preferences_get_language(*load()), fits);
  EXPECT_FALSE(preferences_set_language(*state, fits + "b").ok());
  EXPECT_EQ(preferences_get_language(*state), fits);
}

// A byte the JSON writer refuses fails with its own prefix before any file is created.
TEST_F(PreferencesCommandsTest, TextThatCannotBeWrittenOutRejectsWithTheWriterError) {
  auto state = load();
  auto set = preferences_set_language(*state, "\xff");
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with("好みを書き出せません: ")) << set.error();
  EXPECT_GT(set.error().size(), std::string("好みを書き出せません: ").size());
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_FALSE(preferences_get_language(*state).has_value());
}

// After poison(), getters read absent and every setter fails with a fixed error, leaving the file
// untouched.
TEST_F(PreferencesCommandsTest, PoisonedStateReadsAbsentAndRefusesChanges) {
  auto state = load_with(R"({"overlay": true, "language": "ja"})");
  const std::string before = read_text(file());
  state->prefs.poison();
  EXPECT_FALSE(preferences_get_overlay(*state).has_value());
  EXPECT_FALSE(preferences_get_language(*state).has_value());
  EXPECT_FALSE(preferences_get_mic_notice(*state).has_value());
  EXPECT_FALSE(preferences_get_controls_collapsed(*state).has_value());
  for (const Status& set :
       {preferences_set_overlay(*state, false), preferences_set_language(*state, "en"),
        preferences_set_mic_notice(*state, "v", "t"), preferences_set_controls_collapsed(*state, true)}) {
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error(), "好みを更新できません");
  }
  EXPECT_EQ(read_text(file()), before);
}

// An unresolvable folder falls back to "." for the config folder, read relative to the working
// directory. The directory is restored right after loading, before any check can fail.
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
