/*
 * Checks the preferences file format in both directions: format_preferences must write an exact
 * two-space-indented JSON text, and parse_preferences must read that text back to an equal
 * Preferences value. The reader is strict about the outer shape, about the JSON type of its own
 * keys, about those keys appearing only once, and about UTF-8, yet it skips unknown keys wherever
 * they appear. The writer returns a non-empty error instead of text when a string is not valid
 * UTF-8. Each table-driven test wraps its cases in SCOPED_TRACE, so a failure names the case it
 * came from.
 */
#include "preferences/preferences_file.hpp"

#include <gtest/gtest.h>

#include "support/hostile_json.hpp"

namespace ostrel {
namespace {

// Expected text for a default Preferences: every field is still written, with null standing for an
// absent value, and the keys always come in this fixed order.
const char* const kAllAbsent =
    "{\n"
    "  \"language\": null,\n"
    "  \"overlay\": null,\n"
    "  \"controlsCollapsed\": null,\n"
    "  \"micNoticeAccepted\": null,\n"
    "  \"micNotice\": null\n"
    "}";

// Each case checks the exact bytes written and then parses those bytes back to the same value, so
// the writer and reader must agree on every field.
TEST(PreferencesFileTest, WrittenFormIsByteExact) {
  struct Case {
    const char* name;
    Preferences prefs;
    std::string expected;
  };
  const Case cases[] = {
      {"all absent", {}, kAllAbsent},
      {"overlay only",
       {.overlay = true},
       "{\n  \"language\": null,\n  \"overlay\": true,\n  \"controlsCollapsed\": null,\n"
       "  \"micNoticeAccepted\": null,\n  \"micNotice\": null\n}"},
      {"every field, Japanese unescaped, escapes where JSON needs them",
       {"日本語", false, true, false, MicNoticeAcceptance{"2026-11-15", "a\"b\\c\n\t\x01/é"}},
       "{\n  \"language\": \"日本語\",\n  \"overlay\": false,\n  \"controlsCollapsed\": true,\n"
       "  \"micNoticeAccepted\": false,\n  \"micNotice\": {\n    \"version\": \"2026-11-15\",\n"
       "    \"acceptedAt\": \"a\\\"b\\\\c\\n\\t\\u0001/é\"\n  }\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = format_preferences(c.prefs);
    // ASSERT ends this case before a failed result is dereferenced, and the error text is printed
    // with the failure.
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, c.expected);
    // Round trip: the written text must also pass the strict reader.
    auto back = parse_preferences(*text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.prefs);
  }
}

// A lone 0xff byte can never occur in UTF-8, so the writer must refuse it. Otherwise it would
// produce text that the reader rejects as the invalid UTF-8 case in UnreadableForms.
TEST(PreferencesFileTest, WritingTextThatIsNotUtf8Fails) {
  auto text = format_preferences(Preferences{.language = std::string("\xff")});
  ASSERT_FALSE(text.ok());
  EXPECT_FALSE(text.error().empty());
}

// On reading, absent and null mean the same thing, but an empty string is a present value. Unknown
// keys are skipped at any depth, even when repeated or nested with one of the reader's own names
// inside them. Only top-level keys and keys directly inside micNotice are checked.
TEST(PreferencesFileTest, ReadableForms) {
  struct Case {
    const char* name;
    std::string text;
    Preferences expected;
  };
  const Case cases[] = {
      {"empty object", "{}", {}},
      {"null is absent", R"({"language": null, "overlay": null, "micNotice": null})", {}},
      {"whitespace around the value", " \t\r\n{\"overlay\": false}\r\n\t ", {.overlay = false}},
      {"micNoticeAccepted kept", R"({"micNoticeAccepted": true})", {.mic_notice_accepted = true}},
      {"empty language is present", R"({"language": ""})", {.language = ""}},
      {"other keys ignored, even repeated or nested",
       R"({"x": 1, "x": {"a": 1, "a": 2}, "y": [{"overlay": 1, "overlay": 2}], "overlay": true})",
       {.overlay = true}},
      {"an ignored key may be named like ours further down",
       R"({"extra": {"micNotice": {"version": 1, "version": 2}}, "controlsCollapsed": true})",
       {.controls_collapsed = true}},
      {"other keys inside micNotice ignored, even repeated",
       R"({"micNotice": {"note": 1, "note": 2, "version": "v", "acceptedAt": "t"}})",
       {.mic_notice = MicNoticeAcceptance{"v", "t"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prefs = parse_preferences(c.text);
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(*prefs, c.expected);
  }
}

// Each text must be refused outright, with no value rather than defaults. The cases cover the
// outer shape: one object, surrounded only by space, tab, CR or LF, with no byte-order mark and no
// comment. They also cover the JSON type of each known key, micNotice needing both of its string
// fields, and a known key appearing twice even with equal values.
TEST(PreferencesFileTest, UnreadableForms) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"text after the value", "{} x"},
      {"two values", "{} {}"},
      {"form feed is not JSON whitespace", "\f{}"},
      {"comment", "// note\n{}"},
      {"not an object", "[]"},
      {"null", "null"},
      {"malformed", "{\"overlay\": true,}"},
      {"invalid UTF-8", "{\"language\": \"\xff\"}"},
      {"key of ours twice", R"({"overlay": true, "overlay": true})"},
      {"micNotice twice", R"({"micNotice": null, "micNotice": null})"},
      {"overlay as text", R"({"overlay": "true"})"},
      {"controlsCollapsed as number", R"({"controlsCollapsed": 0})"},
      {"micNoticeAccepted as text", R"({"micNoticeAccepted": "yes"})"},
      {"language as number", R"({"language": 1})"},
      {"micNotice not an object", R"({"micNotice": "2026-11-15"})"},
      {"micNotice without acceptedAt", R"({"micNotice": {"version": "v"}})"},
      {"micNotice with null version", R"({"micNotice": {"version": null, "acceptedAt": "t"}})"},
      {"micNotice with numeric acceptedAt", R"({"micNotice": {"version": "v", "acceptedAt": 5}})"},
      {"version twice", R"({"micNotice": {"version": "v", "version": "v", "acceptedAt": "t"}})"},
      {"acceptedAt twice", R"({"micNotice": {"acceptedAt": "t", "version": "v", "acceptedAt": "t"}})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_preferences(text).has_value());
  }
}

// Each case puts the language member after a prefix built by the hostile_json helpers.
// std::nullopt means the whole text must be refused; otherwise the reader must get past the prefix
// and find language as "ja".
TEST(PreferencesFileTest, HostileTextsReadOrFailWithoutHarm) {
  const std::string language = R"("language":"ja")";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {test::deep_member_then(language), std::nullopt},  {test::many_keys_then(language), "ja"},
      {test::colliding_keys_then(language), "ja"},       {test::nul_then_garbage(language), std::nullopt},
      {test::repeated_ignored_key_then(language), "ja"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    auto prefs = parse_preferences(text);
    // Readability is compared first; language is compared only when both sides have a value.
    EXPECT_EQ(prefs.has_value(), expected.has_value());
    if (prefs && expected) {
      EXPECT_EQ(prefs->language, expected);
    }
  }
}

}  // namespace
}  // namespace ostrel
