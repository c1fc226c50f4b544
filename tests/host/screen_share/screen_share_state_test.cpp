// The settings state across restarts, its file, and the poisoned locks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "capture/capture_fakes.hpp"
#include "common/file_io.hpp"
#include "screen_share/screen_share_state.hpp"

namespace ostrel::screen_share {
namespace {

namespace fs = std::filesystem;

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
  std::string file_text() { return read_regular_file(dir.path / "screen_share.json", 1 << 20).text; }
};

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

TEST_F(StateFixture, SaveReplacesTheFileInsteadOfTruncatingIt) {
  auto state = load(dir.path);
  ASSERT_TRUE(state->save_enabled(true).ok());
  // A second name for the old file: a write in place would change what it shows.
  fs::create_hard_link(dir.path / "screen_share.json", dir.path / "old");
  ASSERT_TRUE(state->save_enabled(false).ok());
  EXPECT_EQ(read_regular_file(dir.path / "old", 1 << 20).text, "{\n  \"enabled\": true,\n  \"target\": null,\n  \"declined\": false\n}");
  EXPECT_NE(file_text().find("\"enabled\": false"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(StateFixture, UnwritableFolderRejectsButKeepsTheChangeInMemory) {
  std::ofstream(dir.path / "blocker") << "a file where the folder should be";
  auto state = load(dir.path / "blocker");
  auto saved = state->save_enabled(true);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "設定を保存できません: Not a directory (os error 20)");
  EXPECT_TRUE(state->snapshot().enabled);
}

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

TEST_F(StateFixture, StopCaptureWithAnEmptySlotReturnsAtOnce) {
  auto state = load(dir.path);
  state->stop_capture();
  state->stop_capture();
  EXPECT_FALSE(**state->capture().lock());
}

}  // namespace
}  // namespace ostrel::screen_share
