/*
 * Exercises the settings file helpers on real files in a temporary folder. read_settings_text
 * gives no text for anything but a small regular file and logs one warning, except when the file
 * is simply missing. write_settings_text refuses text over kMaxSettingsFileBytes, and the atomic
 * writes follow symlinks to their target. Reading also removes leftover temporary files with the
 * same settings name beside the real file. prepare_settings_file creates the folder, and a later
 * write creates it again if it was removed.
 */
#include "common/settings_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "common/file_io.hpp"
#include "logs/log_recorder.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(SettingsFileTest, WhatIsNotASmallRegularFileGivesDefaultsAndOneWarning) {
  test::TempDir dir;
  struct Case {
    const char* name;
    // A plain function pointer, which each captureless lambda converts to.
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"over the limit", [](const fs::path& p) { test::write_text(p, std::string(kMaxSettingsFileBytes + 1, ' ')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name / "preferences.json";
    fs::create_directories(path.parent_path());
    c.make(path);
    test::LogRecorder log;
    // The lambda captures path by reference. That stays valid because get() is called in the same
    // loop iteration.
    auto reading = std::async(std::launch::async, [&] { return read_settings_text(path); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "reading blocked";
      // Release a reader stuck in open() on the FIFO so the test can end.
      ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_FALSE(reading.get().has_value());
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::warn);
    // The single warning names the file it refused.
    EXPECT_NE(records[0].message.find("preferences.json"), std::string::npos);
  }
}

TEST(SettingsFileTest, MissingFileIsSilentAndTheFolderIsCreated) {
  test::TempDir dir;
  test::LogRecorder log;
  // The folder is created with its parents, but no file is made, so the read finds nothing and
  // logs nothing.
  const auto path = prepare_settings_file(dir / "a" / "b", "preferences.json");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_FALSE(read_settings_text(path).has_value());
  EXPECT_TRUE(log.records().empty());
}

TEST(SettingsFileTest, StaleTemporaryFilesGoAndLinksAreWrittenThrough) {
  test::TempDir dir;
  const auto real = dir / "real" / "preferences.json";
  fs::create_directories(real.parent_path());
  test::write_text(real, "{}");
  const auto path = dir / "config" / "preferences.json";
  fs::create_directories(path.parent_path());
  // The relative link target is resolved from the link's own folder.
  fs::create_symlink("../real/preferences.json", path);
  // Left by writes that were killed, beside the link's target; a look-alike of another file stays.
  test::write_text(dir / "real" / ".preferences.json.tmp123", "{\"overlay\":");
  test::write_text(dir / "real" / ".preferences.json.tmp9", "");
  test::write_text(dir / "real" / ".screen_share.json.tmp5", "");

  // Reading follows the link and removes ".preferences.json.tmp" leftovers in the target's folder.
  // The temporary file of another name stays.
  EXPECT_EQ(read_settings_text(path), "{}");
  EXPECT_FALSE(fs::exists(dir / "real" / ".preferences.json.tmp123"));
  EXPECT_FALSE(fs::exists(dir / "real" / ".preferences.json.tmp9"));
  EXPECT_TRUE(fs::exists(dir / "real" / ".screen_share.json.tmp5"));

  ASSERT_TRUE(write_file_atomically(path, "{\"overlay\":true}").ok());
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(test::read_text(real), "{\"overlay\":true}");
  // Only the real file and the other name's leftover remain, so the atomic write left no temporary
  // file of its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 2);
}

TEST(SettingsFileTest, WritesAreCappedWhereReadingStops) {
  test::TempDir dir;
  const auto path = dir / "preferences.json";
  test::write_text(path, "{}");
  const struct {
    std::size_t size;
    bool written;
  } cases[] = {{kMaxSettingsFileBytes, true}, {kMaxSettingsFileBytes + 1, false}, {3 * kMaxSettingsFileBytes, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string text = "[\"" + std::string(c.size - 4, 'x') + "\"]";
    auto written = write_settings_text(path, text);
    EXPECT_EQ(written.ok(), c.written);
    if (c.written) {
      EXPECT_EQ(read_settings_text(path), text);
      test::write_text(path, "{}");
    } else {
      // The error gives the refused size and the limit.
      EXPECT_EQ(written.error(),
                fmt::format("{} bytes, longer than the 1048576 bytes a settings file may hold", c.size));
      // A refused write leaves the earlier text in place.
      EXPECT_EQ(test::read_text(path), "{}");
    }
  }
  // After all cases only the settings file remains, so no write left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SettingsFileTest, FolderRemovedWhileRunningIsCreatedAgainAtTheNextWrite) {
  test::TempDir dir;
  const auto path = prepare_settings_file(dir / "config", "screen_share.json");
  // Removing the folder after prepare_settings_file must not break the next write.
  fs::remove_all(dir / "config");
  ASSERT_TRUE(write_settings_text(path, "{}").ok());
  EXPECT_EQ(read_settings_text(path), "{}");
}

}  // namespace
}  // namespace ostrel
