/*
 * Tests the argument readers the commands share. read_argument takes one typed key from parsed
 * JSON and builds an error naming both the key and the command. read_argument_object parses the
 * raw argument text under a size bound and strict rules before any key is read.
 */
#include "common/command_arguments.hpp"

#include <gtest/gtest.h>

#include "support/hostile_json.hpp"

namespace ostrel {
namespace {

TEST(CommandArguments, ErrorsNameTheCommandAndTheKey) {
  struct Case {
    const char* args;
    // An empty error means the read must succeed with 7.
    const char* error;  // empty: reads 7
  };
  const Case cases[] = {
      {R"({"rid": 7, "other": "x"})", ""},
      {R"({})", "invalid argument `rid` of command c: the key is missing"},
      {R"([7])", "invalid argument `rid` of command c: the key is missing"},
      {R"({"rid": null})", "invalid argument `rid` of command c: the value is null"},
      {R"({"rid": 7.5})", "invalid argument `rid` of command c: expected an integer, got the number 7.5"},
      {R"({"rid": 9223372036854775808})",
       "invalid argument `rid` of command c: expected an integer, got the number 9223372036854775808"},
      {R"({"rid": "7"})", "invalid argument `rid` of command c: expected an integer, got a string"},
  };
  // Other keys are ignored. An array has no keys, so it reads as a missing key. Null, a fraction
  // and a string each get their own wording.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto read = read_argument<std::int64_t>(Json::parse(c.args), "c", "rid", read_i64);
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, 7);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
  // Unknown command names get their own fixed message.
  EXPECT_EQ(command_not_found("plugin:menu|new"), "command plugin:menu|new not found");
}

TEST(CommandArguments, TheArgumentObjectIsReadBoundedAndStrictly) {
  const std::string members = R"("enabled":true)";
  // Empty text counts as no arguments and is readable, while an array is not. The hostile fixtures
  // with deep nesting, an embedded NUL or a repeated key are refused, while many keys and
  // colliding keys are read.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"{" + members + "}", true},
      {"[]", false},
      {test::deep_member_then(members), false},
      {test::many_keys_then(members), true},
      {test::colliding_keys_then(members), true},
      {test::nul_then_garbage(members), false},
      {test::repeated_ignored_key_then(members), false},
  };
  for (const auto& [text, readable] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    auto args = read_argument_object("screen_set_enabled", text);
    EXPECT_EQ(args.ok(), readable);
    if (!args.ok()) {
      // rfind at position 0 checks that every refusal starts with the prefix naming the command.
      EXPECT_EQ(args.error().rfind("invalid arguments of command screen_set_enabled: ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace ostrel
