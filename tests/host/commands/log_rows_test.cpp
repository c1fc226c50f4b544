// The log commands as the page calls them: names, argument keys and asynchronous replies.
#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"
#include "logs/diagnostics_export.hpp"
#include "logs/log_recorder.hpp"
#include "support/fake_app.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Extra keys are ignored. A missing message is rejected with a text naming the key, and that
// failed call logs nothing, so only one record exists.
TEST(LogRowsTest, LogWriteReadsLevelAndMessage) {
  test::FakeApp app;
  test::LogRecorder recorder;
  test::Replies written;
  ASSERT_TRUE(
      invoke_handler(app, "log_write", Json{{"level", "warn"}, {"message", "x"}, {"extra", 1}}, written.channel()));
  EXPECT_TRUE(written.json().is_null());

  test::Replies missing;
  ASSERT_TRUE(invoke_handler(app, "log_write", Json{{"level", "warn"}}, missing.channel()));
  // at(0) throws if no reply arrived, which fails the test instead of reading an empty list.
  ASSERT_FALSE(missing.got.at(0).ok());
  EXPECT_NE(missing.rejection().find("message"), std::string::npos) << missing.rejection();

  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log::Level::warn);
  EXPECT_EQ(records[0].target, "webview");
  EXPECT_EQ(records[0].message, "x");
}

// HOME, the data folder and the download folder all point into the temporary folder, so neither
// command touches the real user's files.
TEST(LogRowsTest, SnapshotAndExportAnswerFromTheirTasks) {
  test::TempDir tmp;
  test::ScopedEnv env;
  env.set("HOME", tmp.path().string())
      .set("XDG_DATA_HOME", (tmp / "data").string())
      .set("XDG_DOWNLOAD_DIR", (tmp / "dl").string());
  test::FakeApp app;

  test::Replies snapshot;
  ASSERT_TRUE(invoke_handler(app, "logs_read_snapshot", Json::object(), snapshot.channel()));
  // The snapshot is read in a task, so no reply exists before run_tasks.
  EXPECT_TRUE(snapshot.got.empty());
  app.run_tasks();
  ASSERT_EQ(snapshot.got.size(), 1u);
  // With no log files yet, the snapshot text ends with the no-files line and a CRLF.
  EXPECT_TRUE(snapshot.json().get<std::string>().ends_with("No log files available.\r\n"));

  test::Replies exported;
  ASSERT_TRUE(invoke_handler(app, "logs_export_diagnostics", Json{{"contents", "text"}}, exported.channel()));
  app.run_tasks();
  ASSERT_EQ(exported.got.size(), 1u);
  EXPECT_TRUE(exported.json().is_null());
  ASSERT_EQ(app.revealed_paths.size(), 1u);
  // The file is saved in XDG_DOWNLOAD_DIR and that same file is revealed.
  EXPECT_EQ(app.revealed_paths[0].parent_path(), tmp / "dl");
}

// JSON escaping of quotes and CRLF makes the argument text longer than the contents. At the export
// limit it therefore exceeds kMaxJsonBytes, and only the bound from max_argument_bytes lets it
// through.
TEST(LogRowsTest, TheExportTakesAWholeSnapshotAndOtherCommandsKeepTheLimit) {
  // A snapshot at the export's own limit: ordinary lines, whose quotes and line ends JSON escapes.
  const std::string line = "[2026-01-02][09:05:07][INFO][webview] {\"room\":\"r1\",\"user\":\"[email]\"}\r\n";
  // Whole lines are added while the total stays at or under kMaxDiagnosticsBytes, so contents is
  // as large as whole lines allow.
  std::string contents;
  while (contents.size() + line.size() <= logs::kMaxDiagnosticsBytes) contents += line;
  const std::string text = Json{{"contents", contents}}.dump();
  ASSERT_GT(text.size(), kMaxJsonBytes);
  auto args = read_argument_object("logs_export_diagnostics", text, max_argument_bytes("logs_export_diagnostics"));
  ASSERT_TRUE(args.ok()) << args.error();
  // The contents come back byte for byte after the JSON round trip.
  EXPECT_EQ(args->at("contents").get<std::string>(), contents);

  // Every other command, including an unknown plugin name, keeps the general kMaxJsonBytes bound.
  for (const char* name : {"log_write", "logs_read_snapshot", "secure_token_set", "plugin:opener|open_url"}) {
    EXPECT_EQ(max_argument_bytes(name), kMaxJsonBytes) << name;
  }
}

// They wait for the opener's exit status, so they answer from the pool.
TEST(LogRowsTest, SupportAndFolderCommandsAnswerFromThePool) {
  test::TempDir tmp;
  test::ScopedEnv env;
  // Only HOME and the data folder are set, which is enough to place the log folder under the
  // temporary folder.
  env.set("HOME", tmp.path().string()).set("XDG_DATA_HOME", (tmp / "data").string());
  test::FakeApp app;
  // None of the three commands replies before its task runs.
  for (const char* name : {"logs_open_dir", "logs_open_support_contact", "notices_open"}) {
    test::Replies replies;
    EXPECT_TRUE(invoke_handler(app, name, Json::object(), replies.channel())) << name;
    EXPECT_TRUE(replies.got.empty()) << name;
    app.run_tasks();
    EXPECT_EQ(replies.got.size(), 1u) << name;
  }
  ASSERT_EQ(app.opened_paths.size(), 1u);  // the log folder; no notices file next to the test
  // The log folder sits under XDG_DATA_HOME, in the app identifier's folder, then "logs".
  EXPECT_EQ(app.opened_paths[0], tmp / "data" / "us.tamsor.desktop" / "logs");
}

}  // namespace
}  // namespace ostrel
