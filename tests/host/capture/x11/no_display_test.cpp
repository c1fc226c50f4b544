// Without an X display (a Wayland session without X, a headless machine) capture is unavailable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture/backend/x11/x11_capture_platform.hpp"
#include "screen_share/screen_commands.hpp"

namespace ostrel::screen_share {
namespace {

namespace fs = std::filesystem;

// The DISPLAY value is copied into a std::string because the pointer from getenv need not stay
// valid once the variable is unset. It is put back at the end only if it was set.
TEST(WithoutADisplay, CaptureIsUnavailable) {
  const char* saved = std::getenv("DISPLAY");
  const std::string display = saved ? saved : "";
  ::unsetenv("DISPLAY");

  auto platform = capture::default_capture_platform();
  EXPECT_FALSE(platform->capture_supported());
  EXPECT_TRUE(screen_list_targets(*platform).empty());
  auto capture = platform->create_capture(capture::ResolvedTarget{}, std::chrono::seconds(10));
  ASSERT_FALSE(capture.ok());
  // rfind starting at position 0 can only match at the start, so this checks that the error begins
  // with the expected prefix. On failure it prints the full error.
  EXPECT_EQ(capture.error().rfind("キャプチャの入口を取得できません: ", 0), 0u) << capture.error();

  // The directory name carries the process id, so runs at the same time do not share state files.
  // The directory is removed after the checks.
  const fs::path dir = fs::temp_directory_path() / ("ostrel-no-display-" + std::to_string(::getpid()));
  capture::WorkerServices services;
  services.platform = platform;
  auto state = load_screen_share_state_from(dir, services);
  EXPECT_EQ(screen_set_enabled(*state, true).error(), "この環境では画面を取得できません");
  EXPECT_EQ(screen_get_settings(*state)["hasPermission"], false);
  fs::remove_all(dir);

  if (saved) ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace ostrel::screen_share
