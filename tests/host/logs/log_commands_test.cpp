/*
 * Tests the log command bodies directly, without the dispatcher. log_write maps level names and
 * keeps a message's first code points. open_notices and open_log_folder check or create a path and
 * hand it to the app's opener. open_support_mail builds a mailto link. The two opening functions
 * take their path as a value or an error, so resolver errors pass through unchanged, as do opener
 * errors. The mail link returns fixed texts instead.
 */
#include "logs/log_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "logs/log_recorder.hpp"
#include "support/fake_app.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::logs {
namespace {

namespace fs = std::filesystem;

// The expected rejection when the notices file is absent or is not a file.
constexpr const char* kNoticesMissing = "THIRD_PARTY_NOTICES.txt が同梱されていません（配布ビルドだけに入ります）";

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(LogWriteTest, MapsOnlyExactLevelNamesAndWritesUnderWebview) {
  struct Case {
    std::string level;
    log::Level expected;
  };
  // Only the exact lowercase names error, warn and info map to their levels. Any other spelling,
  // including empty, falls back to info. Newlines in the message are kept.
  const Case cases[] = {{"error", log::Level::error}, {"warn", log::Level::warn},  {"info", log::Level::info},
                        {"Warn", log::Level::info},   {"ERROR", log::Level::info}, {"debug", log::Level::info},
                        {"", log::Level::info}};
  for (const auto& c : cases) {
    test::LogRecorder recorder;
    ASSERT_TRUE(log_write(c.level, "x\ny").ok());
    const auto records = recorder.records();
    ASSERT_EQ(records.size(), 1u) << c.level;
    EXPECT_EQ(records[0].level, c.expected) << c.level;
    EXPECT_EQ(records[0].target, "webview");
    EXPECT_EQ(records[0].message, "x\ny");
  }
}

TEST(LogWriteTest, KeepsTheFirst4000CodePoints) {
  const std::string ja = "あ";                   // 3 bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes, one code point
  struct Case {
    std::string message;
    std::string kept;
  };
  // 3999 ASCII characters plus two Japanese ones make 4001 code points, so only the last is
  // dropped. The limit counts code points, not bytes: 4000 three-byte characters stay whole, and
  // four-byte emoji are cut on a character boundary.
  const Case cases[] = {
      {repeat("a", 3999) + ja + ja, repeat("a", 3999) + ja},  // 4,001, the last Japanese
      {repeat(ja, 4000), repeat(ja, 4000)},                   // 12,000 bytes, whole
      {repeat(emoji, 4001), repeat(emoji, 4000)},
      {repeat("b", 5000), repeat("b", 4000)},
  };
  for (const auto& c : cases) {
    test::LogRecorder recorder;
    ASSERT_TRUE(log_write("info", c.message).ok());
    ASSERT_EQ(recorder.records().size(), 1u);
    EXPECT_EQ(recorder.records()[0].message, c.kept);
  }
}

TEST(NoticesOpenTest, OpensTheFileInTheResourceFolder) {
  test::TempDir tmp;
  test::write_text(tmp / "THIRD_PARTY_NOTICES.txt", "notices");
  test::FakeApp app;
  // The resource folder is passed as a value, and the file inside it is what gets opened.
  ASSERT_TRUE(open_notices(app, tmp.path()).ok());
  ASSERT_EQ(app.opened_paths.size(), 1u);
  EXPECT_EQ(app.opened_paths[0], tmp / "THIRD_PARTY_NOTICES.txt");
}

TEST(NoticesOpenTest, MissingFileOrAFolderInItsPlaceNamesTheFile) {
  test::TempDir missing;
  test::TempDir with_folder;
  fs::create_directory(with_folder / "THIRD_PARTY_NOTICES.txt");
  for (const auto* folder : {&missing, &with_folder}) {
    test::FakeApp app;
    auto opened = open_notices(app, folder->path());
    ASSERT_FALSE(opened.ok());
    // The opener is never called when the file is missing or a folder stands in its place.
    EXPECT_EQ(opened.error(), kNoticesMissing);
    EXPECT_TRUE(app.opened_paths.empty());
  }
}

TEST(NoticesOpenTest, ResolverAndOpenerErrorsPassUnchanged) {
  test::FakeApp app;
  // make_error supplies the path argument as an error, and its text becomes the result.
  EXPECT_EQ(open_notices(app, make_error("no executable path")).error(), "no executable path");
  test::TempDir tmp;
  test::write_text(tmp / "THIRD_PARTY_NOTICES.txt", "notices");
  app.opener_error = "xdg-open failed";
  // The opener's error text is returned as it is.
  EXPECT_EQ(open_notices(app, tmp.path()).error(), "xdg-open failed");
}

TEST(LogsOpenDirTest, CreatesTheFolderBeforeOpeningIt) {
  test::TempDir tmp;
  test::FakeApp app;
  const fs::path folder = tmp / "data" / "us.tamsor.desktop" / "logs";
  // The folder and its parents are created, then the folder itself is opened.
  ASSERT_TRUE(open_log_folder(app, folder).ok());
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_EQ(app.opened_paths.size(), 1u);
  EXPECT_EQ(app.opened_paths[0], folder);
}

TEST(LogsOpenDirTest, ErrorsCarryNoPrefix) {
  test::TempDir tmp;
  test::write_text(tmp / "data", "a file where a folder should be");
  test::FakeApp app;
  auto created = open_log_folder(app, tmp / "data" / "logs");
  ASSERT_FALSE(created.ok());
  // A failed creation returns the OS error text with no prefix.
  EXPECT_EQ(created.error(), "Not a directory (os error 20)");
  EXPECT_TRUE(app.opened_paths.empty());

  app.opener_error = "cannot open";
  EXPECT_EQ(open_log_folder(app, tmp / "logs").error(), "cannot open");
  // A resolver error is returned unchanged and nothing is opened.
  EXPECT_EQ(open_log_folder(app, make_error("HOME is not set")).error(), "HOME is not set");
}

TEST(SupportContactTest, OpensTheMailLink) {
  test::FakeApp app;
  ASSERT_TRUE(open_support_mail(app, "help@example.org").ok());
  ASSERT_EQ(app.opened_urls.size(), 1u);
  // The subject is percent-encoded, with the space as %20.
  EXPECT_EQ(app.opened_urls[0], "mailto:help@example.org?subject=OSTREL%20support");
}

TEST(SupportContactTest, FailuresHaveFixedTexts) {
  test::FakeApp app;
  app.opener_error = "no handler for mailto";
  // Any opener failure is replaced by one fixed message.
  EXPECT_EQ(open_support_mail(app, "help@example.org").error(), "メールアプリを開けませんでした");

  test::FakeApp unconfigured;
  // An empty address is rejected without calling the opener.
  EXPECT_EQ(open_support_mail(unconfigured, "").error(), "サポートの宛先が設定されていません");
  EXPECT_TRUE(unconfigured.opened_urls.empty());
}

}  // namespace
}  // namespace ostrel::logs
