// JSON forms and strict readers of targets, settings and payloads.
#include <gtest/gtest.h>

#include "capture/session/capture_events.hpp"
#include "capture/targets/target_ref.hpp"
#include "screen_share/settings.hpp"
#include "screen_share/settings_view.hpp"
#include "support/hostile_json.hpp"

namespace ostrel::screen_share {
namespace {

using namespace capture;

// Parses with the strict JSON reader first, so syntax errors such as duplicate keys are reported
// from there, and shape errors come from read_target_ref.
Result<TargetRef> read_text(std::string_view text) {
  auto json = parse_strict_json(text);
  if (!json) return make_error(json.error());
  return read_target_ref(*json);
}

// In object form the keys may come in any order, and unknown keys are accepted but dropped. In
// array form the fields go by position: kind, then device for a monitor, or exe, class and title
// for a window. An empty exe is still a valid value.
TEST(TargetRefReader, AcceptsObjectAndArrayForms) {
  const auto window = TargetRef::window("app", "App", "Doc");
  struct Case {
    const char* text;
    TargetRef expected;
  };
  const Case cases[] = {
      {R"({"kind":"window","exe":"app","class":"App","title":"Doc"})", window},
      {R"({"title":"Doc","class":"App","exe":"app","kind":"window"})", window},
      {R"({"kind":"window","exe":"app","class":"App","title":"Doc","device":"x","extra":[1]})", window},
      {R"(["window","app","App","Doc"])", window},
      {R"({"kind":"monitor","device":"DP-1"})", TargetRef::monitor("DP-1")},
      {R"(["monitor","DP-1"])", TargetRef::monitor("DP-1")},
      {R"({"kind":"window","exe":"","class":"c","title":"t"})", TargetRef::window("", "c", "t")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_text(c.text);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, c.expected);
  }
  // Written again, kind comes first and extra keys are gone.
  EXPECT_EQ(compact_text(target_ref_to_json(*read_text(cases[2].text))),
            R"({"kind":"window","exe":"app","class":"App","title":"Doc"})");
}

// The messages use a fixed wording. A missing field is named, an unknown kind lists the two
// allowed values, and a wrong array length states the expected count: one element after the kind
// for a monitor, three for a window. A string, null or number at the top level is refused as not
// being the tagged enum.
TEST(TargetRefReader, RefusesWithAMessageNamingTheProblem) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  const Case cases[] = {
      {R"({"device":"DP-1"})", "missing field `kind`"},
      {R"([])", "internally tagged enum TargetRef"},
      {R"({"kind":"Monitor","device":"DP-1"})", "unknown variant `Monitor`, expected `monitor` or `window`"},
      {R"({"kind":"monitor"})", "missing field `device` in struct variant TargetRef::Monitor"},
      {R"({"kind":"window","exe":"a","class":null,"title":"t"})", "struct variant TargetRef::Window"},
      {R"({"kind":"window","exe":"a","class":"c","title":5})", "expected a string"},
      {R"(["monitor"])", "struct variant TargetRef::Monitor with 1 element"},
      {R"(["monitor","DP-1","DP-2"])", "struct variant TargetRef::Monitor with 1 element"},
      {R"(["window","a","c"])", "struct variant TargetRef::Window with 3 elements"},
      {R"("monitor")", "internally tagged enum TargetRef"},
      {R"(null)", "internally tagged enum TargetRef"},
      {R"(7)", "internally tagged enum TargetRef"},
      {R"({"kind":"monitor","kind":"monitor","device":"x"})", "duplicate key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_text(c.text);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find(c.message_part), std::string::npos) << read.error();
  }
}

// The settings file uses two-space indentation with one key per line. The target is nested with
// kind first. Non-ASCII text is kept as it is, and the quotes inside the title are escaped.
// Settings fields are, by position, enabled, target and declined.
TEST(SettingsFile, WrittenFormIsExact) {
  EXPECT_EQ(*settings_file_text(Settings{true, std::nullopt, false}),
            "{\n  \"enabled\": true,\n  \"target\": null,\n  \"declined\": false\n}");
  EXPECT_EQ(*settings_file_text(Settings{false, TargetRef::window("エディタ", "Ed", "メモ \"1\""), true}),
            "{\n  \"enabled\": false,\n  \"target\": {\n    \"kind\": \"window\",\n    \"exe\": \"エディタ\",\n"
            "    \"class\": \"Ed\",\n    \"title\": \"メモ \\\"1\\\"\"\n  },\n  \"declined\": true\n}");
  const Settings with_monitor{true, TargetRef::monitor("HDMI-1"), false};
  // A monitor target survives writing and reading back unchanged.
  EXPECT_EQ(*read_settings(*settings_file_text(with_monitor)), with_monitor);
}

// A settings text may be an object or a three-element array of enabled, target and declined.
// enabled and declined are required booleans; target may be missing or null, and a present target
// must read as a TargetRef in either form. Repeated keys are refused only when they are known
// keys, at the top level or inside the target, while an unknown key may repeat.
TEST(SettingsFile, ReadingRules) {
  const auto window = TargetRef::window("a", "c", "t");
  struct Case {
    const char* text;
    std::optional<Settings> expected;  // nullopt: unreadable
  };
  const Case cases[] = {
      {R"({"enabled":true,"declined":false})", Settings{true, std::nullopt, false}},
      {R"({"declined":true,"target":null,"enabled":false,"other":{"x":1}})", Settings{false, std::nullopt, true}},
      {"\r\n\t {\"enabled\":true,\"target\":[\"window\",\"a\",\"c\",\"t\"],\"declined\":false} \n",
       Settings{true, window, false}},
      {R"([true,null,false])", Settings{true, std::nullopt, false}},
      {R"([false,{"kind":"window","exe":"a","class":"c","title":"t"},true])", Settings{false, window, true}},
      {R"({"enabled":true})", std::nullopt},
      {R"({"enabled":"true","declined":false})", std::nullopt},
      {R"({"enabled":true,"declined":false,"target":{"kind":"screen"}})", std::nullopt},
      {R"({"enabled":true,"declined":false,"target":5})", std::nullopt},
      {R"({"enabled":true,"enabled":true,"declined":false})", std::nullopt},
      {R"({"enabled":true,"declined":false,"target":null,"target":null})", std::nullopt},
      {R"({"x":1,"enabled":true,"x":2,"declined":false})", Settings{true, std::nullopt, false}},
      {R"({"enabled":true,"declined":false,"target":{"kind":"window","exe":"a","class":"c","title":"t","x":1,"x":2}})",
       Settings{true, window, false}},
      {R"({"enabled":true,"declined":false,"target":{"kind":"window","exe":"a","class":"c","title":"t","title":"t"}})",
       std::nullopt},
      {"\xEF\xBB\xBF{\"enabled\":true,\"declined\":false}", std::nullopt},
      {R"({"enabled":true,"declined":false} x)", std::nullopt},
      {R"([true,null])", std::nullopt},
      {R"([true,null,false,1])", std::nullopt},
      {R"(true)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_settings(c.text);
    // Readability is compared first, so a wrongly accepted text fails here before its value is
    // used.
    ASSERT_EQ(read.ok(), c.expected.has_value()) << (read.ok() ? "" : read.error());
    if (c.expected) {
      EXPECT_EQ(*read, *c.expected);
    }
  }
}

// These are the same prefix helpers as in the preferences test. false marks texts that must be
// refused, and every readable one must give just the two required members with no target.
TEST(SettingsFile, HostileTextsReadOrFailWithoutHarm) {
  const std::string members = R"("enabled":true,"declined":false)";
  const std::pair<std::string, bool> cases[] = {
      {test::deep_member_then(members), false},         {test::many_keys_then(members), true},
      {test::colliding_keys_then(members), true},       {test::nul_then_garbage(members), false},
      {test::repeated_ignored_key_then(members), true},
  };
  for (const auto& [text, readable] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    auto read = read_settings(text);
    ASSERT_EQ(read.ok(), readable);
    if (readable) {
      EXPECT_EQ(*read, (Settings{true, std::nullopt, false}));
    }
  }
}

// Keys are written in a fixed order, and none is dropped when its value is null. A capturable
// state event writes a null reason whatever reason it was built with. The largest 64-bit frame
// number, 18446744073709551615, is written in full, and the quote and newline in a failure reason
// are escaped.
TEST(Payloads, CompactFormsKeepEveryKeyInOrder) {
  EXPECT_EQ(compact_text(to_json(ScreenShareSettingsView{false, std::nullopt, false, true, false})),
            R"({"enabled":false,"targetLabel":null,"hasTarget":false,"declined":true,"hasPermission":false})");
  EXPECT_EQ(compact_text(to_json(CaptureStateEvent{true, "画面全体（DP-1）", std::string("ignored")})),
            R"({"capturable":true,"targetLabel":"画面全体（DP-1）","reason":null})");
  EXPECT_EQ(compact_text(to_json(CaptureStateEvent{false, "t（e）", std::string("対象が閉じられました")})),
            R"({"capturable":false,"targetLabel":"t（e）","reason":"対象が閉じられました"})");
  EXPECT_EQ(compact_text(to_json(
                FrameReadyEvent{18446744073709551615ull, "2026-12-13T09:05:03.042+09:00", 262144, 1280, 720, 2000})),
            R"({"seq":18446744073709551615,"capturedAt":"2026-12-13T09:05:03.042+09:00","bytes":262144,)"
            R"("width":1280,"height":720,"ageMs":2000})");
  EXPECT_EQ(compact_text(to_json(TargetListItem{"l", TargetRef::monitor("m")})),
            R"({"label":"l","target":{"kind":"monitor","device":"m"}})");
  EXPECT_EQ(compact_text(to_json(FrameFailedEvent{"a\"\n"})), R"({"reason":"a\"\n"})");
}

}  // namespace
}  // namespace ostrel::screen_share
