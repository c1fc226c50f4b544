#include "logs/log_plugin.hpp"

#include <gtest/gtest.h>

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
  log::set_sink(nullptr);
  const std::string text = test::read_text(tmp / "logs" / "ostrel.log");
  // "[YYYY-MM-DD][HH:MM:SS]" in front of each record.
  ASSERT_EQ(text.size(), 2 * 22 + std::string("[INFO][app_lib] Ostrel 0.1.1 を起動しました\n"
                                               "[ERROR][app_lib::logs] panic: panicked at x:\nboom\n")
                                      .size());
  EXPECT_EQ(text.substr(22, 50).find("[INFO][app_lib] Ostrel 0.1.1"), 0u);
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
