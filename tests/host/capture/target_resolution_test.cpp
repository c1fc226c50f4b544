// Labels, the target list and resolution over enumerated records.
#include <gtest/gtest.h>

#include "capture/targets/desktop_text.hpp"
#include "capture/targets/target_resolution.hpp"

namespace ostrel::capture {
namespace {

// Serves fixed lists and treats every window handle except 0 as alive, so liveness tests pick the
// outcome through the handle.
class ListDesktop : public DesktopQuery {
 public:
  std::vector<MonitorRecord> monitor_list;
  std::vector<WindowRecord> window_list;
  std::vector<MonitorRecord> monitors() override { return monitor_list; }
  std::vector<WindowRecord> windows() override { return window_list; }
  bool window_alive(WindowId w) override { return w != 0; }
};

TEST(TargetLabel, FullWidthForms) {
  // A window label is the third argument followed by the first in full-width parentheses; the
  // second never appears. With the third empty only the first remains, and with the first empty
  // the parentheses stay, empty.
  EXPECT_EQ(target_label(TargetRef::monitor("DP-1")), "画面全体（DP-1）");
  EXPECT_EQ(target_label(TargetRef::window("gedit", "Gedit", "メモ")), "メモ（gedit）");
  EXPECT_EQ(target_label(TargetRef::window("gedit", "Gedit", "")), "gedit");
  EXPECT_EQ(target_label(TargetRef::window("", "Gedit", "メモ")), "メモ（）");
  EXPECT_EQ(target_label(TargetRef::window("", "Gedit", "")), "");
}

// Monitors come before windows. Each monitor label adds width x height taken from its rect, which
// holds corner coordinates: (1920, -200) to (3200, 824) gives 1280x1024. The primary monitor gets
// an extra mark.
TEST(ListTargets, MonitorsFirstWithSizeAndPrimaryMark) {
  ListDesktop desktop;
  desktop.window_list = {{"term", "Term", "shell", 7}, {"term", "Term", "shell", 8}};
  desktop.monitor_list = {{"DP-1", {0, 0, 1920, 1080}, true}, {"HDMI-1", {1920, -200, 3200, 824}, false}};
  const auto items = list_targets(desktop);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "画面全体（DP-1） 1920x1080 ＊主");
  EXPECT_EQ(items[0].target, TargetRef::monitor("DP-1"));
  EXPECT_EQ(items[1].label, "画面全体（HDMI-1） 1280x1024");
  EXPECT_EQ(items[2].label, "shell（term）");
  EXPECT_EQ(items[2].target, TargetRef::window("term", "Term", "shell"));
  EXPECT_EQ(items[3].label, items[2].label);  // equal windows are listed twice
}

// An exact match on all three fields wins first, taking the earliest in list order. Failing that,
// the only window with the same first two fields is accepted. Several such windows give their
// count as an error, and none gives not-found for the first field. Matching is case-sensitive.
TEST(ResolveTarget, ExactThenProgramAndClassThenAmbiguous) {
  ListDesktop desktop;
  desktop.monitor_list = {{"DP-1", {0, 0, 10, 10}, true}};
  desktop.window_list = {{"ed", "Ed", "a", 1}, {"ed", "Ed", "a", 2}, {"term", "Term", "x", 3}, {"ed", "Ed", "b", 4}};
  struct Case {
    TargetRef target;
    std::optional<WindowId> window;
    const char* error;
  };
  const Case cases[] = {
      {TargetRef::window("ed", "Ed", "a"), 1, nullptr},  // first of two identical
      {TargetRef::window("ed", "Ed", "b"), 4, nullptr},
      {TargetRef::window("term", "Term", "renamed"), 3, nullptr},  // the only one of its program and class
      {TargetRef::window("ed", "Ed", "renamed"), std::nullopt,
       "ed のウィンドウが 3 個あり、どれが保存した対象か確認できません"},
      {TargetRef::window("Ed", "Ed", "a"), std::nullopt, "Ed のウィンドウが見つかりません"},  // case matters
      {TargetRef::window("ed", "Other", "a"), std::nullopt, "ed のウィンドウが見つかりません"},
      {TargetRef::monitor("DP-2"), std::nullopt, "モニタ DP-2 が見つかりません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(target_label(c.target));
    auto resolved = resolve_target(desktop, c.target);
    if (c.window) {
      ASSERT_TRUE(resolved.ok()) << resolved.error();
      EXPECT_EQ(resolved->window, *c.window);
    } else {
      ASSERT_FALSE(resolved.ok());
      EXPECT_EQ(resolved.error(), c.error);
    }
  }
  // A monitor resolves by name and carries the listed record's rect.
  auto monitor = resolve_target(desktop, TargetRef::monitor("DP-1"));
  ASSERT_TRUE(monitor.ok());
  EXPECT_EQ(monitor->monitor.rect, (Rect{0, 0, 10, 10}));
}

TEST(TargetIsAlive, MonitorByNameWindowByHandle) {
  ListDesktop desktop;
  desktop.monitor_list = {{"DP-1", {0, 0, 10, 10}, true}};
  ResolvedTarget monitor{ResolvedTarget::Kind::monitor, 0, desktop.monitor_list[0]};
  // A monitor stays alive while any monitor of that name is listed, even with a changed rect or
  // primary flag. A window's liveness comes from window_alive on the resolved handle, which is
  // false here only for 0.
  EXPECT_TRUE(target_is_alive(desktop, monitor, TargetRef::monitor("DP-1")));
  desktop.monitor_list = {{"DP-1", {0, 0, 800, 600}, false}};  // replaced under the same name
  EXPECT_TRUE(target_is_alive(desktop, monitor, TargetRef::monitor("DP-1")));
  desktop.monitor_list.clear();
  EXPECT_FALSE(target_is_alive(desktop, monitor, TargetRef::monitor("DP-1")));
  EXPECT_TRUE(target_is_alive(desktop, {ResolvedTarget::Kind::window, 5, {}}, TargetRef::window("", "", "")));
  EXPECT_FALSE(target_is_alive(desktop, {ResolvedTarget::Kind::window, 0, {}}, TargetRef::window("", "", "")));
}

TEST(DesktopText, RepairAndCutInUtf16Units) {
  // Each byte that begins no valid sequence becomes U+FFFD, so a stray 0xFF and a lead byte cut
  // off at the end each give one replacement.
  EXPECT_EQ(repair_utf8("ok\xFF\xC3"), "ok\uFFFD\uFFFD");
  EXPECT_EQ(repair_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  // Latin-1 maps each byte to the code point of the same value, so 0xE9 becomes a two-byte UTF-8
  // character.
  EXPECT_EQ(latin1_to_utf8("caf\xE9"), "café");
  EXPECT_EQ(cut_to_utf16_units("abc", 2), "ab");
  // The limit counts UTF-16 units, not bytes: three Japanese characters are 9 UTF-8 bytes but only
  // 3 units.
  EXPECT_EQ(cut_to_utf16_units("あいう", 3), "あいう");
  // An emoji needs two units, so a cut falling between them replaces it with U+FFFD instead of
  // keeping half a pair.
  EXPECT_EQ(cut_to_utf16_units("a😀", 2), "a\uFFFD");  // the pair would be split
  EXPECT_EQ(cut_to_utf16_units("a😀", 3), "a😀");
  EXPECT_EQ(cut_to_utf16_units(std::string(600, 'x'), 511).size(), 511u);
}

}  // namespace
}  // namespace ostrel::capture
