/*
 * Tests the diagnostics export. diagnostics_file_name builds the file name from a UTC time to the
 * nanosecond. write_diagnostics_file creates missing folders and writes a UTF-8 byte-order mark
 * followed by the text unchanged, within a byte limit. logs_export_diagnostics finds the downloads
 * folder from the environment, writes the file there and asks the app to reveal it.
 * export_diagnostics_to writes to a given folder and treats a failed reveal as a warning, not a
 * failure.
 */
#include "logs/diagnostics_export.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "logs/log_recorder.hpp"
#include "support/fake_app.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A fixed instant with a fraction, so all nine fractional digits of the name are checked.
const SystemTime kNow = SystemTime(seconds(1797071557)) + nanoseconds(123456700);
// The UTF-8 byte-order mark that starts every saved file.
const std::string kBom = "\xEF\xBB\xBF";

// Uses the error_code overload, so a missing folder gives an empty list instead of throwing.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path());
  return out;
}

TEST(DiagnosticsExportTest, FileNameIsTheUtcTimeToTheNanosecond) {
  EXPECT_EQ(diagnostics_file_name(kNow), "OSTREL-diagnostics-20261212T103237.123456700Z.txt");
  // Whole seconds still give nine zero digits.
  EXPECT_EQ(diagnostics_file_name(SystemTime(seconds(1797071557))),
            "OSTREL-diagnostics-20261212T103237.000000000Z.txt");
}

TEST(DiagnosticsExportTest, WritesTheMarkAndTheTextByteForByte) {
  // Empty text still gets the mark. CRLF, LF and a multibyte character pass through unchanged.
  const std::string texts[] = {"", "line one\r\nline two\n\xE3\x81\x82"};
  for (const auto& text : texts) {
    test::TempDir tmp;
    const fs::path downloads = tmp / "home" / "Downloads";  // missing: created with its parents
    auto saved = write_diagnostics_file(downloads, text, kNow);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, downloads / "OSTREL-diagnostics-20261212T103237.123456700Z.txt");
    EXPECT_EQ(test::read_text(*saved), kBom + text);
  }
}

TEST(DiagnosticsExportTest, SizeLimitCountsBytes) {
  const std::string ja = "\xE3\x81\x82";
  std::string japanese;
  japanese.reserve(9'000'000);
  // 3,000,000 three-byte characters make 9,000,000 bytes.
  for (int i = 0; i < 3'000'000; ++i) japanese += ja;  // fewer characters than the limit, more bytes
  const struct {
    std::string text;
    bool saved;
  } cases[] = {
      {std::string(kMaxDiagnosticsBytes, 'x'), true},
      {std::string(kMaxDiagnosticsBytes + 1, 'x'), false},
      {japanese, false},
  };
  for (const auto& c : cases) {
    test::TempDir tmp;
    auto saved = write_diagnostics_file(tmp / "Downloads", c.text, kNow);
    EXPECT_EQ(saved.ok(), c.saved);
    if (c.saved) {
      // The file is three bytes longer than the text because of the mark.
      EXPECT_EQ(fs::file_size(*saved), c.text.size() + 3);
    } else {
      EXPECT_EQ(saved.error(), "診断情報が大きすぎます");
      // The size is checked before any folder is created.
      EXPECT_FALSE(fs::exists(tmp / "Downloads"));  // nothing is created
    }
  }
}

TEST(DiagnosticsExportTest, FolderAndFileFailures) {
  test::TempDir tmp;
  // A file where the parent folder should be makes folder creation fail.
  test::write_text(tmp / "Downloads", "a file where the folder should be");
  EXPECT_EQ(write_diagnostics_file(tmp / "Downloads" / "sub", "x", kNow).error(),
            "ダウンロード先を作成できませんでした");

  // A folder standing under the file's name.
  fs::create_directories(tmp / "d" / diagnostics_file_name(kNow));
  // The folder is fine here, but a folder in place of the file makes the write itself fail, with a
  // different message.
  EXPECT_EQ(write_diagnostics_file(tmp / "d", "x", kNow).error(), "診断情報を保存できませんでした");
}

TEST(DiagnosticsExportTest, CommandSavesInDownloadsAndRevealsTheFile) {
  test::TempDir tmp;
  test::ScopedEnv env;
  // Only HOME and XDG_DOWNLOAD_DIR are set, and the file must land in the latter.
  env.set("HOME", tmp.path().string()).set("XDG_DOWNLOAD_DIR", (tmp / "dl").string());
  test::FakeApp app;
  test::LogRecorder recorder;
  ASSERT_TRUE(logs_export_diagnostics(app, "report").ok());
  const auto files = files_in(tmp / "dl");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(files[0].filename().string(), std::regex(R"(OSTREL-diagnostics-\d{8}T\d{6}\.\d{9}Z\.txt)")))
      << files[0];
  EXPECT_EQ(test::read_text(files[0]), kBom + "report");
  ASSERT_EQ(app.revealed_paths.size(), 1u);
  EXPECT_EQ(app.revealed_paths[0], files[0]);
  // A successful export logs nothing.
  EXPECT_TRUE(recorder.records().empty());
}

TEST(DiagnosticsExportTest, FailedRevealStillSucceedsWithOneWarning) {
  test::TempDir tmp;
  test::FakeApp app;
  // Setting opener_error makes the reveal fail after the file is written.
  app.opener_error = "no file manager";
  test::LogRecorder recorder;
  ASSERT_TRUE(export_diagnostics_to(app, tmp.path(), "report").ok());
  EXPECT_EQ(files_in(tmp.path()).size(), 1u);
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log::Level::warn);
  EXPECT_EQ(records[0].target, "app_lib::logs");
  EXPECT_EQ(records[0].message, "診断情報は保存しましたが、ファイルの選択表示に失敗しました");
}

TEST(DiagnosticsExportTest, UnresolvedDownloadsFolderIsRejected) {
  test::ScopedEnv env;
  // With both variables unset no downloads folder can be found, so nothing is written or revealed.
  env.set("HOME", std::nullopt).set("XDG_DOWNLOAD_DIR", std::nullopt);
  test::FakeApp app;
  EXPECT_EQ(logs_export_diagnostics(app, "report").error(), "ダウンロード先を取得できませんでした");
  EXPECT_TRUE(app.revealed_paths.empty());
}

}  // namespace
}  // namespace ostrel::logs
