/*
 * Tests the rotating log file and its line formatter. The fixture opens a LogFile in a temporary
 * folder with two injected callbacks: a clock that reads `now_` at each call, so a test can move
 * time between writes, and a report callback that collects failure texts in `reports_`. The tests
 * cover how lines are formatted and when the current file is renamed aside under a timestamped,
 * possibly numbered name. They also cover pruning to five rotated files and how held-back or
 * partial lines are finished once a failing write, delete or rename clears. A final test checks
 * that concurrent writers never interleave their lines.
 */
#include "logs/log_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

// Fixed clock reading shared by the fixture and the expected texts; rotated files named from it
// end in "_09-05-07".
constexpr CivilTime kNoon{2026, 1, 2, 9, 5, 7};

// Collects bare names of every entry, folders included, so a folder's contents compare as a set
// whatever the iteration order.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class LogFileTest : public ::testing::Test {
 protected:
  // Nested under the temporary folder and absent until LogFile::open or a test creates it.
  fs::path folder() const { return tmp_ / "data" / "logs"; }
  fs::path current() const { return folder() / "ostrel.log"; }

  // Returns nullptr after a non-fatal expectation failure when opening fails, so callers
  // ASSERT_TRUE before using the result.
  std::unique_ptr<LogFile> open(std::uint64_t max_bytes = 1'000'000) {
    auto file = LogFile::open(LogFileOptions{
        .folder = folder(),
        .max_bytes = max_bytes,
        .clock = [this] { return now_; },
        .report = [this](std::string_view text) { reports_.emplace_back(text); },
    });
    EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error());
    return file.ok() ? std::move(*file) : nullptr;
  }

  // A line of exactly `size` bytes as the file writes it.
  std::string message_for_line_of(std::size_t size) const {
    // Subtracts the length of the line an empty message makes, so the result fills a line of
    // exactly `size` bytes at level info, target "t" and the current `now_`. That empty line is 33
    // bytes, so size 40 gives 7 'x'. A size below 33 would wrap the unsigned subtraction.
    return std::string(size - format_log_line(now_, log::Level::info, "t", "").size(), 'x');
  }

  // The fixture's temporary folder, under which folder() and current() are built.
  TempDir tmp_;
  // The time the clock lambda returns; tests change single fields to move the clock between
  // writes.
  CivilTime now_ = kNoon;
  // Every text handed to the report callback, in order; tests count entries to prove a failure was
  // reported once.
  std::vector<std::string> reports_;
};

// A record is "[date][time][LEVEL][target] message" plus one newline. Multibyte message text
// passes through untouched. A continuation line that does not start with "[" stays flush left.
TEST(LogLineTest, Format) {
  EXPECT_EQ(format_log_line(kNoon, log::Level::info, "app_lib", "Ostrel 0.1.1 を起動しました"),
            "[2026-01-02][09:05:07][INFO][app_lib] Ostrel 0.1.1 を起動しました\n");
  EXPECT_EQ(format_log_line({2026, 12, 31, 23, 59, 59}, log::Level::warn, "webview", "w"),
            "[2026-12-31][23:59:59][WARN][webview] w\n");
  // A panic's two lines: the second follows without a prefix.
  EXPECT_EQ(format_log_line(kNoon, log::Level::error, "app_lib::logs", "panic: panicked at command x:\nboom"),
            "[2026-01-02][09:05:07][ERROR][app_lib::logs] panic: panicked at command x:\nboom\n");
}

// Only continuation lines starting with "[" get one leading space, so they cannot pass for a new
// record. A break may be \n, \r\n or a lone \r. Empty lines and lines starting with anything else
// are kept as they are, and the first line is never changed.
TEST(LogLineTest, NoContinuationReadsAsARecord) {
  const std::string fake = "[2026-01-01][00:00:00][ERROR][app_lib] forged";
  const struct {
    std::string message;
    std::string written;  // what follows "[…][INFO][webview] "
  } cases[] = {
      {"a\n" + fake, "a\n " + fake},
      {"a\r\n" + fake, "a\r\n " + fake},
      {"a\r" + fake, "a\r " + fake},  // a lone carriage return breaks the line in some viewers
      {"a\n\n" + fake + "\n" + fake, "a\n\n " + fake + "\n " + fake},
      {fake, fake},                                                  // the first line follows the prefix
      {"a\n  at f (x.js:1)\n]\n b[", "a\n  at f (x.js:1)\n]\n b["},  // other lines as they are
      {"a\n", "a\n"},
      {"a\n[", "a\n ["},
  };
  // Each case is logged at info under target "webview"; the streamed message names the failing
  // case.
  for (const auto& c : cases) {
    EXPECT_EQ(format_log_line(kNoon, log::Level::info, "webview", c.message),
              "[2026-01-02][09:05:07][INFO][webview] " + c.written + "\n")
        << c.message;
  }
}

// Open creates the missing nested folder. Debug and trace records are never written. A second open
// appends rather than truncating, and no rotated file appears.
TEST_F(LogFileTest, FirstOpenCreatesTheFolderAndAppends) {
  auto file = open();
  ASSERT_TRUE(file);
  file->write(log::Level::info, "app_lib", "first");
  file->write(log::Level::debug, "app_lib", "dropped");
  file->write(log::Level::trace, "app_lib", "dropped");
  // Closing before reopening makes the second open find the first line already on disk.
  file.reset();
  file = open();
  file->write(log::Level::error, "x", "second");
  EXPECT_EQ(read_text(current()),
            "[2026-01-02][09:05:07][INFO][app_lib] first\n"
            "[2026-01-02][09:05:07][ERROR][x] second\n");
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"ostrel.log"});
}

// A write rotates only when size plus line would exceed max_bytes; reaching the limit exactly is
// allowed. 999,960 + 40 is 1,000,000, so nothing rotates; 999,961 + 40 is 1,000,001, so the old
// contents are renamed aside first.
TEST_F(LogFileTest, ALineThatWouldPassTheLimitRotatesFirst) {
  constexpr std::size_t kLine = 40;
  // Filled to exactly the limit: no rotation.
  fs::create_directories(folder());
  write_text(current(), std::string(1'000'000 - kLine, '.'));
  auto file = open();
  file->write(log::Level::info, "t", message_for_line_of(kLine));
  EXPECT_EQ(fs::file_size(current()), 1'000'000u);
  EXPECT_EQ(names_in(folder()).size(), 1u);
  file.reset();

  // One byte more: the line starts a new file.
  write_text(current(), std::string(1'000'000 - kLine + 1, '.'));
  file = open();
  // Set after open, so the rotated name shows the rotation takes its time from the clock at the
  // write, not at open.
  now_.second = 8;
  const std::string line = format_log_line(now_, log::Level::info, "t", message_for_line_of(kLine));
  file->write(log::Level::info, "t", message_for_line_of(kLine));
  EXPECT_EQ(read_text(current()), line);
  // The renamed file keeps its 999,961 old bytes unchanged.
  EXPECT_EQ(fs::file_size(folder() / "ostrel_2026-01-02_09-05-08.log"), 1'000'000u - kLine + 1);
  EXPECT_TRUE(reports_.empty());
}

// Into an empty file, a line larger than the limit is written whole rather than rotating an empty
// file. The next write finds the file over the limit and rotates it.
TEST_F(LogFileTest, ALineLongerThanTheLimitGoesIntoAnEmptyFile) {
  auto file = open(100);
  const std::string big(150, 'b');
  file->write(log::Level::info, "t", big);
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"ostrel.log"});
  file->write(log::Level::info, "t", "next");
  EXPECT_EQ(names_in(folder()), (std::set<std::string>{"ostrel.log", "ostrel_2026-01-02_09-05-07.log"}));
  EXPECT_EQ(read_text(current()), "[2026-01-02][09:05:07][INFO][t] next\n");
}

// A current file already at the limit is set aside with its 1,000,000 bytes, and the first line
// starts a fresh file.
TEST_F(LogFileTest, OpeningAFileAtTheLimitRotatesItBeforeTheFirstLine) {
  fs::create_directories(folder());
  write_text(current(), std::string(1'000'000, '.'));
  auto file = open();
  file->write(log::Level::info, "app_lib", "start");
  EXPECT_EQ(read_text(current()), "[2026-01-02][09:05:07][INFO][app_lib] start\n");
  EXPECT_EQ(fs::file_size(folder() / "ostrel_2026-01-02_09-05-07.log"), 1'000'000u);
}

// Each line is 39 bytes and two make 78, past 60, so writes 1 to 8 each rotate. The six rotations
// at second 7 take the plain name, then _001 to _005. The two at second 8 take the plain name,
// then _001. Pruning before each rename leaves the newest five.
TEST_F(LogFileTest, RotationsWithinOneSecondTakeNumberedNamesAndStayWithinFive) {
  auto file = open(60);
  // Each line fills the file, so every record after the first rotates.
  for (int i = 0; i < 9; ++i) {
    // Only the seventh and eighth writes see the later second, so the last two rotations get
    // second-8 names.
    if (i == 7) now_.second = 8;
    file->write(log::Level::info, "t", "line " + std::to_string(i));
  }
  // Oldest first: lines 0 to 2 were pruned; nothing was renamed aside.
  const std::pair<const char*, int> expected[] = {
      {"ostrel_2026-01-02_09-05-07_003.log", 3}, {"ostrel_2026-01-02_09-05-07_004.log", 4},
      {"ostrel_2026-01-02_09-05-07_005.log", 5}, {"ostrel_2026-01-02_09-05-08.log", 6},
      {"ostrel_2026-01-02_09-05-08_001.log", 7}, {"ostrel.log", 8},
  };
  // Each kept file holds exactly one line, stamped with the second at which it was written.
  std::set<std::string> names;
  for (const auto& [name, line] : expected) {
    names.insert(name);
    CivilTime written = kNoon;
    written.second = line < 7 ? 7 : 8;
    const std::string text = "line " + std::to_string(line);
    EXPECT_EQ(read_text(folder() / name), format_log_line(written, log::Level::info, "t", text)) << name;
  }
  EXPECT_EQ(names_in(folder()), names);
  EXPECT_TRUE(reports_.empty());
}

// The current file is 100 bytes with a limit of 100, so open itself rotates. Rotated names sort by
// key, with a numbered name after the plain name of its second and a .bak before the .log of the
// same name. Pruning deletes the oldest until four are left, then the new name is added. A new
// number goes past the highest number already used in that second, .bak names included: a lone
// _002.log.bak leads to _003.
TEST_F(LogFileTest, PruningCountsEveryRotatedNameOldestFirst) {
  const struct {
    const char* name;
    std::vector<const char*> folder;  // beside ostrel.log, which is full
    std::vector<const char*> left;    // rotated files after the rotation
  } cases[] = {
      {"numbered names sort after the plain one of their second",
       {"ostrel_2026-01-02_09-05-06_002.log", "ostrel_2026-01-02_09-05-06.log", "ostrel_2026-01-02_09-05-06_001.log",
        "ostrel_2026-01-02_09-05-05.log", "ostrel_2026-01-02_09-05-06_010.log"},
       {"ostrel_2026-01-02_09-05-06.log", "ostrel_2026-01-02_09-05-06_001.log", "ostrel_2026-01-02_09-05-06_002.log",
        "ostrel_2026-01-02_09-05-06_010.log", "ostrel_2026-01-02_09-05-07.log"}},
      {".bak files of earlier versions count, each older than the file of its name",
       {"ostrel_2026-01-02_09-05-06.log", "ostrel_2026-01-02_09-05-06.log.bak", "ostrel_2026-01-02_09-05-05.log.bak",
        "ostrel_2026-01-02_09-05-04.log", "ostrel_2026-01-02_09-05-03.log.bak", "ostrel_2026-01-02_09-05-02.log.bak"},
       {"ostrel_2026-01-02_09-05-04.log", "ostrel_2026-01-02_09-05-05.log.bak", "ostrel_2026-01-02_09-05-06.log.bak",
        "ostrel_2026-01-02_09-05-06.log", "ostrel_2026-01-02_09-05-07.log"}},
      {"a taken name gets the next number",
       {"ostrel_2026-01-02_09-05-07.log", "ostrel_2026-01-02_09-05-07_001.log"},
       {"ostrel_2026-01-02_09-05-07.log", "ostrel_2026-01-02_09-05-07_001.log", "ostrel_2026-01-02_09-05-07_002.log"}},
      {"names freed by pruning are not taken again",
       {"ostrel_2026-01-02_09-05-07_002.log.bak", "ostrel_2026-01-02_09-05-06.log"},
       {"ostrel_2026-01-02_09-05-06.log", "ostrel_2026-01-02_09-05-07_002.log.bak",
        "ostrel_2026-01-02_09-05-07_003.log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder so earlier cases leave nothing behind.
    fs::remove_all(folder());
    fs::create_directories(folder());
    for (const char* name : c.folder) write_text(folder() / name, name);
    write_text(current(), std::string(100, '.'));
    // The LogFile is dropped at once; only what opening did to the folder is checked.
    open(100);
    std::set<std::string> expected(c.left.begin(), c.left.end());
    expected.insert("ostrel.log");
    EXPECT_EQ(names_in(folder()), expected);
    // A surviving file still holds its own name as text, which shows no kept file was renamed
    // aside.
    for (const char* name : c.folder) {
      if (expected.contains(name)) {
        EXPECT_EQ(read_text(folder() / name), name) << "renamed aside: " << name;
      }
    }
  }
  EXPECT_TRUE(reports_.empty());
}

// The key is whatever lies between "ostrel_" and ".log", compared as bytes: "" < "1" < "2025…" <
// "2026…" < "zzz". Six rotated files exceed five, so opening removes the one with the empty key.
TEST_F(LogFileTest, PruningKeepsFiveRotatedFilesOldestKeyFirst) {
  fs::create_directories(folder());
  // Anything between "ostrel_" and ".log" is a date key, compared byte by byte.
  for (const char* name : {"ostrel_2025-12-30_10-00-00.log", "ostrel_2026-01-01_10-00-00.log", "ostrel_zzz.log",
                           "ostrel_.log", "ostrel_2025-12-31_10-00-00.log", "ostrel_1.log"}) {
    write_text(folder() / name, name);
  }
  // Not rotated files: never counted or deleted.
  for (const char* name : {"ostrelx.log", "other.log", "ostrel_0.txt", "ostrel.log.bak"}) {
    write_text(folder() / name, name);
  }
  auto file = open(50);
  // Opening prunes to five: "ostrel_.log" has the smallest key.
  EXPECT_FALSE(fs::exists(folder() / "ostrel_.log"));
  // 93 bytes into an empty file with a limit of 50 is written whole; the next write then rotates.
  file->write(log::Level::info, "t", std::string(60, 'x'));
  file->write(log::Level::info, "t", "rotates");
  // The rotation deletes the next oldest, "1" (it sorts before "2025-..."), then adds its own.
  EXPECT_EQ(names_in(folder()),
            (std::set<std::string>{"ostrel.log", "ostrel_2025-12-30_10-00-00.log", "ostrel_2025-12-31_10-00-00.log",
                                   "ostrel_2026-01-01_10-00-00.log", "ostrel_2026-01-02_09-05-07.log", "ostrel_zzz.log",
                                   "ostrelx.log", "other.log", "ostrel_0.txt", "ostrel.log.bak"}));
}

// A non-empty folder with a rotated-file name sorts before every timestamp key, so each rotation
// tries to delete it first and fails. Each of writes 1 to 12 rotates, naming the file after the
// minute of that write. Pruning then removes the next-oldest real file instead, leaving minutes 8
// to 12.
TEST_F(LogFileTest, AnEntryThatCannotBePrunedIsSkippedAndLoggingGoesOn) {
  auto file = open(60);
  // The oldest rotated "file" is a folder with content: it can never be deleted.
  fs::create_directories(folder() / "ostrel_0000.log" / "stuck");
  for (int i = 0; i < 12; ++i) {
    now_.minute = i;
    file->write(log::Level::info, "t", std::string(40, 'x'));
  }
  now_.minute = 12;
  file->write(log::Level::warn, "t", "last");
  EXPECT_EQ(read_text(current()), "[2026-01-02][09:12:07][WARN][t] last\n");
  // Reported once, not per rotation; the five newest rotated files are kept beside it.
  ASSERT_EQ(reports_.size(), 1u) << reports_.back();
  // The report carries the entry name, the OS message and the error number in this fixed shape.
  EXPECT_NE(reports_[0].find("cannot delete ostrel_0000.log: Directory not empty (os error 39)"), std::string::npos)
      << reports_[0];
  EXPECT_EQ(names_in(folder()),
            (std::set<std::string>{"ostrel.log", "ostrel_0000.log", "ostrel_2026-01-02_09-08-07.log",
                                   "ostrel_2026-01-02_09-09-07.log", "ostrel_2026-01-02_09-10-07.log",
                                   "ostrel_2026-01-02_09-11-07.log", "ostrel_2026-01-02_09-12-07.log"}));
}

// The current file is full and its folder is gone, so rotation fails and lines are held in memory.
// Only the newest lines whose total fits max_bytes are kept. "held 999" (42 bytes) plus "next"
// (37) is 79, within 100, and adding "held 998" would make 121. The old full file went with the
// folder, so the lines start a fresh file.
TEST_F(LogFileTest, HeldBackLinesKeepOnlyTheNewestFileWorth) {
  fs::create_directories(folder());
  write_text(current(), std::string(100, '.'));
  auto file = open(100);
  // The log folder is removed while the program runs: nothing can be written until it is back.
  fs::remove_all(folder());
  for (int i = 0; i < 1000; ++i) file->write(log::Level::info, "t", "held " + std::to_string(i));
  fs::create_directories(folder());
  file->write(log::Level::info, "t", "next");
  // Held back together with the new line, at most 100 bytes: only the newest one is left.
  EXPECT_EQ(read_text(current()),
            "[2026-01-02][09:05:07][INFO][t] held 999\n"
            "[2026-01-02][09:05:07][INFO][t] next\n");
}

// A size limit 10 bytes past the end lets only 10 of the 43-byte "cut short" line reach disk.
// Ignoring SIGXFSZ turns the overrun into a failed write instead of killing the process. The next
// write first finishes the rest of the cut line, then writes its own, without a second report.
TEST_F(LogFileTest, AFailedWriteIsFinishedAheadOfTheNextLine) {
  auto file = open();
  file->write(log::Level::info, "t", "before");
  const auto size = fs::file_size(current());

  // A file-size limit a few bytes past the end lets the next write stop part-way, like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = size + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  file->write(log::Level::error, "t", "cut short");
  ::setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("File too large (os error 27)"), std::string::npos) << reports_[0];
  EXPECT_NE(reports_[0].find("[ERROR][t] cut short\n"), std::string::npos) << reports_[0];
  file->write(log::Level::info, "t", "after");
  EXPECT_EQ(read_text(current()),
            "[2026-01-02][09:05:07][INFO][t] before\n"
            "[2026-01-02][09:05:07][ERROR][t] cut short\n"
            "[2026-01-02][09:05:07][INFO][t] after\n");
  EXPECT_EQ(reports_.size(), 1u);
}

// Six rotated entries make open prune; the undeletable folder is reported once, and opening and
// writing still succeed.
TEST_F(LogFileTest, StartGoesOnWhenAnOldFileCannotBeDeleted) {
  fs::create_directories(folder() / "ostrel_0.log" / "stuck");
  for (int i = 1; i <= 5; ++i) write_text(folder() / ("ostrel_" + std::to_string(i) + ".log"), "old");
  auto file = open();
  ASSERT_TRUE(file);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("cannot delete ostrel_0.log"), std::string::npos) << reports_[0];
  file->write(log::Level::info, "app_lib", "start");
  EXPECT_EQ(read_text(current()), "[2026-01-02][09:05:07][INFO][app_lib] start\n");
}

// The plain name and _001 to _999 of this second are all taken, and keep_rotated 2000 stops
// pruning from freeing any. The full current file cannot be renamed at open, which is reported,
// but open still succeeds.
TEST_F(LogFileTest, StartGoesOnWhenAFullFileCannotBeRenamed) {
  fs::create_directories(folder());
  // Every rotated name of this second is taken (and kept: the files are not pruned here).
  const std::string second = "ostrel_2026-01-02_09-05-07";
  write_text(folder() / (second + ".log"), "taken");
  for (int i = 1; i < 1000; ++i) write_text(folder() / fmt::format("{}_{:03}.log", second, i), "taken");
  write_text(current(), std::string(1'000'000, '.'));
  auto opened = LogFile::open(LogFileOptions{
      .folder = folder(),
      .keep_rotated = 2000,
      .clock = [this] { return now_; },
      .report = [this](std::string_view text) { reports_.emplace_back(text); },
  });
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto& file = *opened;
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("cannot rename ostrel.log: every rotated name of this second is taken"), std::string::npos)
      << reports_[0];

  // Each record tries again and is held back until the way is clear.
  file->write(log::Level::info, "app_lib", "start");
  // The retry fails again and is reported again; the line is held and the full file is left as it
  // is.
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_EQ(fs::file_size(current()), 1'000'000u);
  // Freeing exactly one name lets the next write rotate into it and then write the held line
  // before its own.
  fs::remove(folder() / (second + "_999.log"));
  file->write(log::Level::info, "app_lib", "next");
  EXPECT_EQ(read_text(current()),
            "[2026-01-02][09:05:07][INFO][app_lib] start\n"
            "[2026-01-02][09:05:07][INFO][app_lib] next\n");
  EXPECT_EQ(fs::file_size(folder() / (second + "_999.log")), 1'000'000u);
}

// Only the folder is set, other options keep their defaults. A regular file in place of the folder
// fails folder creation. A folder in place of the current file fails the open with its path and OS
// message.
TEST_F(LogFileTest, StartFailsWithoutAFolderOrAFile) {
  fs::create_directories(tmp_ / "data");
  write_text(tmp_ / "data" / "logs", "a file where the folder should be");
  auto no_folder = LogFile::open(LogFileOptions{.folder = folder()});
  ASSERT_FALSE(no_folder.ok());
  EXPECT_TRUE(no_folder.error().starts_with("cannot create log folder")) << no_folder.error();

  fs::remove(tmp_ / "data" / "logs");
  fs::create_directories(current() / "in the way");
  auto no_file = LogFile::open(LogFileOptions{.folder = folder()});
  ASSERT_FALSE(no_file.ok());
  EXPECT_EQ(no_file.error(), "cannot open log file " + current().string() + ": Is a directory (os error 21)");
}

// Four threads write 200 lines each. Each line read back must equal a prefix of the line its
// thread would format, so bytes mixed from two writers fail the check. getline drops the newline,
// hence the prefix. The count of 800 shows no line was lost.
TEST_F(LogFileTest, LinesFromManyThreadsNeverInterleave) {
  auto file = open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        file->write(log::Level::info, "thread" + std::to_string(t), std::string(50, 'a' + t));
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream lines(read_text(current()));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const char c = line.back();
    ASSERT_EQ(line, format_log_line(now_, log::Level::info, "thread" + std::to_string(c - 'a'), std::string(50, c))
                        .substr(0, line.size()));
  }
  EXPECT_EQ(count, 800);
}

}  // namespace
}  // namespace ostrel::logs
