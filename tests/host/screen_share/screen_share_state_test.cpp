// The settings state across restarts, its file, and the poisoned locks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "capture/capture_fakes.hpp"
#include "common/file_io.hpp"
#include "common/settings_file.hpp"
#include "screen_share/screen_share_state.hpp"
#include "support/file_size_limit.hpp"

namespace ostrel::screen_share {
namespace {

namespace fs = std::filesystem;

// Creates a unique folder under /tmp for one test and removes it, with everything in it, when the
// object is destroyed.
struct TempDir {
  fs::path path;
  TempDir() {
    char pattern[] = "/tmp/ostrel-screen-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
};

struct StateFixture : testing::Test {
  TempDir dir;
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>(clock);
  std::atomic<std::uint64_t> seq{1};

  std::shared_ptr<ScreenShareState> load(const fs::path& folder) {
    return load_screen_share_state_from(folder, test::fake_services(platform, clock, &seq));
  }
  // Reads the settings file with a cap of 1 << 20 = 1048576 bytes.
  std::string file_text() { return read_regular_file(dir.path / "screen_share.json", 1 << 20).text; }
};

// Each save returns the new settings and rewrites the file. Saving a target clears declined,
// declining turns enabled off, and enabling clears declined. Disabling leaves declined as it is,
// and the target is kept by every other save.
TEST_F(StateFixture, DefaultsThenEveryChangeRewritesTheFileAndSurvivesARestart) {
  auto state = load(dir.path);
  EXPECT_EQ(state->snapshot(), Settings{});
  EXPECT_FALSE(fs::exists(dir.path / "screen_share.json"));  // nothing is written at start

  EXPECT_EQ(*state->save_enabled(true), (Settings{true, std::nullopt, false}));
  EXPECT_EQ(file_text(), "{\n  \"enabled\": true,\n  \"target\": null,\n  \"declined\": false\n}");

  const auto target = TargetRef::window("ed", "Ed", "doc");
  EXPECT_EQ(*state->save_declined(), (Settings{false, std::nullopt, true}));
  EXPECT_EQ(*state->save_target(target), (Settings{false, target, false}));  // clears declined, enabled stays
  EXPECT_EQ(*state->save_declined(), (Settings{false, target, true}));       // target stays
  EXPECT_EQ(*state->save_enabled(false), (Settings{false, target, true}));   // declined stays
  EXPECT_EQ(*state->save_enabled(true), (Settings{true, target, false}));

  auto restarted = load(dir.path);
  EXPECT_EQ(restarted->snapshot(), (Settings{true, target, false}));
}

// An unreadable file is not fatal. The state starts from defaults and leaves the file untouched
// until the first save, which overwrites it with the settings held in memory.
TEST_F(StateFixture, UnreadableFileMeansDefaultsUntilTheFirstSave) {
  for (const char* text : {R"({"enabled":true})", "\xEF\xBB\xBF{\"enabled\":true,\"declined\":false}", "garbage"}) {
    SCOPED_TRACE(text);
    std::ofstream(dir.path / "screen_share.json", std::ios::binary) << text;
    auto state = load(dir.path);
    EXPECT_EQ(state->snapshot(), Settings{});
    EXPECT_EQ(file_text(), text);
    ASSERT_TRUE(state->save_enabled(false).ok());
    EXPECT_EQ(file_text(), "{\n  \"enabled\": false,\n  \"target\": null,\n  \"declined\": false\n}");
  }
}

// The hard link keeps the old contents after the save, so saving puts a new file under the name
// instead of rewriting the old one. Only the two names are left in the folder afterwards.
TEST_F(StateFixture, SaveReplacesTheFileInsteadOfTruncatingIt) {
  auto state = load(dir.path);
  ASSERT_TRUE(state->save_enabled(true).ok());
  // A second name for the old file: a write in place would change what it shows.
  fs::create_hard_link(dir.path / "screen_share.json", dir.path / "old");
  ASSERT_TRUE(state->save_enabled(false).ok());
  EXPECT_EQ(read_regular_file(dir.path / "old", 1 << 20).text,
            "{\n  \"enabled\": true,\n  \"target\": null,\n  \"declined\": false\n}");
  EXPECT_NE(file_text().find("\"enabled\": false"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);  // no temporary left
}

// Each case saves a target and then applies a fault: a limit on written file size, a plain file in
// place of the folder, or a folder in place of the file. All three saves must then fail with the
// system's message, and neither the file's kind, its bytes nor the settings in memory may change.
TEST_F(StateFixture, FailedSaveChangesNeitherFileNorMemory) {
  const fs::path config = dir.path / "config";
  const fs::path file = config / "screen_share.json";
  const struct {
    const char* name;
    std::function<void()> fault;
    const char* error;
  } cases[] = {
      {"full disk", nullptr, "設定を保存できません: File too large (os error 27)"},
      {"a file where the folder should be",
       [&] {
         fs::remove_all(config);
         std::ofstream(config) << "not a folder";
       },
       "設定を保存できません: Not a directory (os error 20)"},
      {"a folder where the file should be",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       },
       "設定を保存できません: Is a directory (os error 21)"},
  };
  const auto target = TargetRef::window("ed", "Ed", "doc");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(config);
    auto state = load(config);
    ASSERT_TRUE(state->save_target(target).ok());
    if (c.fault) c.fault();
    const auto kind = fs::symlink_status(file).type();
    const std::string before = read_regular_file(file, 1 << 20).text;
    {
      // The 16-byte limit is created only for the case without a fault callback. It is kept in
      // this block so it is destroyed before the checks below.
      std::optional<ostrel::test::FileSizeLimit> full_disk;
      if (!c.fault) full_disk.emplace(16);
      for (auto saved :
           {state->save_enabled(true), state->save_declined(), state->save_target(TargetRef::monitor("m"))}) {
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), c.error);
      }
    }
    EXPECT_EQ(fs::symlink_status(file).type(), kind);
    EXPECT_EQ(read_regular_file(file, 1 << 20).text, before);
    EXPECT_EQ(state->snapshot(), (Settings{false, target, false}));

    // Once the fault is gone the next save writes none of the refused changes, and a removed folder
    // is created again.
    fs::remove_all(config);
    ASSERT_TRUE(state->save_enabled(false).ok());
    // Reloading shows that the folder was created again and that only enabled=false was saved on
    // top of the earlier target.
    EXPECT_EQ(load(config)->snapshot(), (Settings{false, target, false}));
  }
}

// The writer refuses a file that the reader would reject as too large. A 1,200,000-character title
// fails with a size after the message prefix, and neither the file nor memory changes. overhead is
// the file size with an empty title, so a title of kMaxSettingsFileBytes minus overhead makes a
// file exactly at the limit, which must still be accepted.
TEST_F(StateFixture, TargetWhoseFileTheReaderWouldRefuseIsRefused) {
  auto state = load(dir.path);
  ASSERT_TRUE(state->save_enabled(true).ok());
  const std::string before = file_text();

  const auto long_title = TargetRef::window("ed", "Ed", std::string(1'200'000, 't'));
  auto saved = state->save_target(long_title);
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().starts_with("設定を保存できません: 1200")) << saved.error();
  EXPECT_EQ(file_text(), before);
  EXPECT_EQ(state->snapshot(), (Settings{true, std::nullopt, false}));

  // A title that just fits is written and read back at the next start.
  const std::size_t overhead = settings_file_text(Settings{true, TargetRef::window("ed", "Ed", ""), false})->size();
  const auto fits = TargetRef::window("ed", "Ed", std::string(kMaxSettingsFileBytes - overhead, 't'));
  ASSERT_TRUE(state->save_target(fits).ok());
  EXPECT_EQ(load(dir.path)->snapshot(), (Settings{true, fits, false}));
}

// A poisoned settings lock makes the snapshot read as defaults, and every save fails with its own
// message. The file keeps what was last written.
TEST_F(StateFixture, PoisonedSettingsReadAsDefaultsAndRefuseChanges) {
  auto state = load(dir.path);
  ASSERT_TRUE(state->save_enabled(true).ok());
  state->settings_lock().poison();
  EXPECT_EQ(state->snapshot(), Settings{});
  for (auto saved : {state->save_enabled(false), state->save_declined(), state->save_target(TargetRef::monitor("m"))}) {
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "設定を更新できません");
  }
  EXPECT_NE(file_text().find("\"enabled\": true"), std::string::npos);
}

// Stopping with no worker registered returns at once and may be repeated.
TEST_F(StateFixture, StopCaptureWithAnEmptySlotReturnsAtOnce) {
  auto state = load(dir.path);
  state->stop_capture();
  state->stop_capture();
  EXPECT_FALSE(**state->capture().lock());
}

}  // namespace
}  // namespace ostrel::screen_share
