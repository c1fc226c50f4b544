/*
 * Tests build_log_snapshot and its helpers. A snapshot is a CRLF text: a header with version, OS
 * and creation time, then one "--- name ---" section for each log file whose name and kind
 * qualify. At most six files are taken, chosen by modification time and listed oldest first. Each
 * file is cut at kSnapshotMaxFileBytes and broken UTF-8 is replaced. The tests also cover
 * rfc3339_utc, failures that end the whole snapshot, snapshots taken during constant rotation, and
 * logs_read_snapshot locating the folder from the environment.
 */
#include "logs/log_snapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "logs/log_file.hpp"
#include "support/fake_app.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// 2026-12-12T10:32:37Z
const SystemTime kWholeSecond = SystemTime(seconds(1797071557));
// The expected header for version "1.4.0" at kWholeSecond; it ends with a blank line before the
// first section.
const std::string kHeader =
    "OSTREL diagnostics\r\nVersion: 1.4.0\r\nOS: linux\r\nCreated: 2026-12-12T10:32:37+00:00\r\n\r\n";

// Sets both access and modification time to the nanosecond, without following symlinks, so
// ordering by time is deterministic.
void set_mtime(const fs::path& path, long seconds_since_epoch, long nanos = 0) {
  const timespec times[2] = {{seconds_since_epoch, nanos}, {seconds_since_epoch, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Each section ends with two CRLFs after its text, so a text ending in "\n" yields "\n\r\n\r\n".
std::string section(std::string_view name, std::string_view text) {
  return "--- " + std::string(name) + " ---\r\n" + std::string(text) + "\r\n\r\n";
}

// Fraction digits come in groups of 0, 3, 6 or 9, choosing the fewest that show the value exactly:
// 120 ms gives ".120", 123456 µs six digits, and 1 ns all nine.
TEST(LogSnapshotTest, CreatedTimeUsesTheFewestExactFractionDigits) {
  const struct {
    nanoseconds extra;
    const char* expected;
  } cases[] = {
      {nanoseconds(0), "2026-12-12T10:32:37+00:00"},
      {milliseconds(120), "2026-12-12T10:32:37.120+00:00"},
      {microseconds(123456), "2026-12-12T10:32:37.123456+00:00"},
      {nanoseconds(1), "2026-12-12T10:32:37.000000001+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(rfc3339_utc(kWholeSecond + c.extra), c.expected);
}

// A missing folder is not an error, gets a fixed line instead of sections, and is never created.
TEST(LogSnapshotTest, NoFolderGivesTheHeaderAndTheNoFilesLine) {
  test::TempDir tmp;
  auto snapshot = build_log_snapshot(tmp / "logs", "1.4.0", kWholeSecond);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_EQ(*snapshot, kHeader + "No log files available.\r\n");
  EXPECT_FALSE(fs::exists(tmp / "logs"));  // never created
}

// Nothing here qualifies: wrong case or extension, an empty or lettered key, .bak, unrelated
// names, a folder, a symlink to a regular file, and a FIFO. The result is the header alone,
// without the no-files line that a missing folder gives.
TEST(LogSnapshotTest, OnlyLogFilesByNameAndKindQualify) {
  test::TempDir tmp;
  for (const char* name :
       {"ostrel.txt", "Ostrel.log", "ostrel_.log", "ostrel_a.log", "ostrel_1.log.bak", "other.log"}) {
    test::write_text(tmp / name, "x");
  }
  fs::create_directory(tmp / "ostrel.log");
  test::write_text(tmp / "elsewhere.log", "secret");
  fs::create_symlink(tmp / "elsewhere.log", tmp / "ostrel_1.log");
  ASSERT_EQ(::mkfifo((tmp / "ostrel_2.log").c_str(), 0600), 0);
  auto snapshot = build_log_snapshot(tmp.path(), "1.4.0", kWholeSecond);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_EQ(*snapshot, kHeader);
}

// From these cases: "ostrel" is followed by ".log" directly or by "." or "_" and a non-empty part
// before ".log". That part may hold digits, "-", "_" and "."; letters and upper case are refused.
TEST(LogSnapshotTest, NamePatterns) {
  for (const char* name :
       {"ostrel.log", "ostrel_2026-01-02_09-05-07.log", "ostrel.1.log", "ostrel_1.log", "ostrel_..log"}) {
    EXPECT_TRUE(is_snapshot_log_name(name)) << name;
  }
  for (const char* name : {"ostrel", "ostrel.", "ostrel_.log", "ostrel..log", "ostrel_a.log", "ostrel-1.log",
                           "Ostrel.log", "ostrel_1.LOG", "ostrel_1.log.bak", "xostrel.log"}) {
    EXPECT_FALSE(is_snapshot_log_name(name)) << name;
  }
}

// Nine candidates, six kept: rotated 4 to 8 and the current file, whose later mtime makes it last.
TEST(LogSnapshotTest, KeepsTheSixNewestOldestFirst) {
  test::TempDir tmp;
  // Eight rotated files, one a second, then the current file, newest.
  for (int i = 1; i <= 8; ++i) {
    const auto name = "ostrel_2026-01-0" + std::to_string(i) + "_00-00-00.log";
    test::write_text(tmp / name, "rotated " + std::to_string(i));
    set_mtime(tmp / name, 1'700'000'000 + i);
  }
  test::write_text(tmp / "ostrel.log", "current");
  set_mtime(tmp / "ostrel.log", 1'700'000'100);
  auto snapshot = build_log_snapshot(tmp.path(), "1.4.0", kWholeSecond);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  std::string expected = kHeader;
  for (int i = 4; i <= 8; ++i) {
    expected += section("ostrel_2026-01-0" + std::to_string(i) + "_00-00-00.log", "rotated " + std::to_string(i));
  }
  expected += section("ostrel.log", "current");
  EXPECT_EQ(*snapshot, expected);
}

// Equal times to the nanosecond fall back to descending name order, so "ostrel_2.log" comes first.
TEST(LogSnapshotTest, EqualTimesComeInDescendingNameOrder) {
  test::TempDir tmp;
  test::write_text(tmp / "ostrel_1.log", "one");
  test::write_text(tmp / "ostrel_2.log", "two");
  set_mtime(tmp / "ostrel_1.log", 1'700'000'000, 5);
  set_mtime(tmp / "ostrel_2.log", 1'700'000'000, 5);
  auto snapshot = build_log_snapshot(tmp.path(), "1.4.0", kWholeSecond);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_EQ(*snapshot, kHeader + section("ostrel_2.log", "two") + section("ostrel_1.log", "one"));
}

// The read stops at kSnapshotMaxFileBytes. Its last two bytes are the start of a three-byte
// character, so they become one U+FFFD, and nothing past the limit appears. In the second file FF
// and FE each become a replacement, and the trailing C3 one more.
TEST(LogSnapshotTest, ReadsAtMostTheLimitAndReplacesBrokenBytes) {
  test::TempDir tmp;
  // "あ" (E3 81 82) starts two bytes before the limit, so the limit cuts it.
  std::string big(kSnapshotMaxFileBytes - 2, 'a');
  big += "あ";
  big += std::string(2'000'000 - big.size(), 'b');
  test::write_text(tmp / "ostrel_1.log", big);
  set_mtime(tmp / "ostrel_1.log", 1'700'000'000);
  test::write_text(tmp / "ostrel.log", "ok \xFF\xFE end \xC3");
  set_mtime(tmp / "ostrel.log", 1'700'000'001);
  auto snapshot = build_log_snapshot(tmp.path(), "1.4.0", kWholeSecond);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  const std::string expected = kHeader +
                               section("ostrel_1.log", std::string(kSnapshotMaxFileBytes - 2, 'a') + "\xEF\xBF\xBD") +
                               section("ostrel.log", "ok \xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD");
  EXPECT_EQ(*snapshot, expected);
}

// A folder path that is a regular file fails with the read error, and an unreadable file fails
// with the open error. Both return no partial snapshot.
TEST(LogSnapshotTest, FailuresEndTheWholeCommand) {
  test::TempDir tmp;
  test::write_text(tmp / "logs", "a file where the folder should be");
  EXPECT_EQ(build_log_snapshot(tmp / "logs", "1.4.0", kWholeSecond).error(), "診断情報を読み取れませんでした");

  if (::geteuid() != 0) {  // root reads files whatever their mode
    fs::create_directory(tmp / "locked");
    test::write_text(tmp / "locked" / "ostrel.log", "x");
    fs::permissions(tmp / "locked" / "ostrel.log", fs::perms::none);
    EXPECT_EQ(build_log_snapshot(tmp / "locked", "1.4.0", kWholeSecond).error(),
              "診断情報のファイルを開けませんでした");
  }
}

// A 400-byte limit makes the writer thread rename, prune and recreate files continuously. All 50
// snapshots must still succeed. Each section's "--- " starts right after a CRLF, so counting
// "\r\n--- " counts sections, which must not exceed kSnapshotMaxFiles.
TEST(LogSnapshotTest, SnapshotsTakenWhileTheLogRotatesSucceed) {
  test::TempDir tmp;
  // Small files, so that the writer renames, prunes and recreates files all the time.
  auto file =
      LogFile::open(LogFileOptions{.folder = tmp / "logs", .max_bytes = 400, .report = [](std::string_view) {}});
  ASSERT_TRUE(file.ok()) << file.error();
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) (*file)->write(log::Level::info, "t", "line " + std::to_string(i));
  });
  std::vector<std::string> errors;
  // Before snapshots listed again, nearly every one of these failed.
  for (int i = 0; i < 50; ++i) {
    auto snapshot = build_log_snapshot(tmp / "logs", "1.4.0", kWholeSecond);
    if (!snapshot) {
      errors.push_back(snapshot.error());
      continue;
    }
    // Whole sections of at most six files, whatever moved meanwhile.
    std::size_t sections = 0;
    for (auto at = snapshot->find("\r\n--- "); at != std::string::npos; at = snapshot->find("\r\n--- ", at + 1)) {
      ++sections;
    }
    EXPECT_LE(sections, kSnapshotMaxFiles);
  }
  stop = true;
  writer.join();
  EXPECT_TRUE(errors.empty()) << errors.size() << " failed, first: " << errors.front();
}

// The folder comes from XDG_DATA_HOME, an application folder and "logs", and the version from the
// app. With HOME and XDG_DATA_HOME both unset, no folder can be resolved and the command fails.
TEST(LogSnapshotTest, CommandResolvesTheLogFolderFromTheEnvironment) {
  test::TempDir tmp;
  test::ScopedEnv env;
  env.set("HOME", tmp.path().string()).set("XDG_DATA_HOME", (tmp / "data").string());
  fs::create_directories(tmp / "data" / "us.tamsor.desktop" / "logs");
  test::write_text(tmp / "data" / "us.tamsor.desktop" / "logs" / "ostrel.log", "line\n");
  test::FakeApp app;
  auto snapshot = logs_read_snapshot(app);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_TRUE(snapshot->starts_with("OSTREL diagnostics\r\nVersion: 0.1.1\r\nOS: linux\r\nCreated: "));
  EXPECT_TRUE(snapshot->ends_with("\r\n\r\n--- ostrel.log ---\r\nline\n\r\n\r\n"));

  env.set("HOME", std::nullopt).set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(logs_read_snapshot(app).error(), "ログの保存先を取得できませんでした");
}

}  // namespace
}  // namespace ostrel::logs
