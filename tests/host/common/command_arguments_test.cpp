#include "common/command_arguments.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(CommandArguments, ErrorsNameTheCommandAndTheKey) {
  struct Case {
    const char* args;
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
  EXPECT_EQ(command_not_found("plugin:menu|new"), "command plugin:menu|new not found");
}

}  // namespace
}  // namespace ostrel
