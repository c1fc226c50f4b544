/*
 * Checks that install_log_plugin opens a log file in the given folder and connects the global
 * logging facility to it. Info and error records land formatted in the current file and debug
 * records are dropped. When the folder cannot be created, installation fails and no sink is left,
 * so even error level reads as disabled.
 */
#include "logs/log_plugin.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "common/log.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::logs {
namespace {

TEST(LogPluginTest, RecordsOfTheLoggingFacilityReachTheFile) {
  test::TempDir tmp;
  ASSERT_TRUE(install_log_plugin(tmp / "logs").ok());
  log::info("app_lib", "Ostrel 0.1.1 を起動しました");
  log::write(log::Level::debug, "app_lib", "not admitted");
  log::error("app_lib::logs", "panic: panicked at x:\nboom");
  // Clearing the sink before reading makes the test independent of other tests that install sinks.
  log::set_sink(nullptr);
  // Date and time are matched as digit patterns because the plugin uses the real clock.
  const std::regex expected(
      R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[app_lib\] Ostrel 0\.1\.1 を起動しました\n)"
      R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[ERROR\]\[app_lib::logs\] panic: panicked at x:\nboom\n)");
  const std::string text = test::read_text(tmp / "logs" / "ostrel.log");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(LogPluginTest, FailureLeavesTheSinkAlone) {
  test::TempDir tmp;
  test::write_text(tmp / "logs", "a file where the folder should be");
  auto installed = install_log_plugin(tmp / "logs");
  ASSERT_FALSE(installed.ok());
  EXPECT_FALSE(log::enabled(log::Level::error));
}

}  // namespace
}  // namespace ostrel::logs
