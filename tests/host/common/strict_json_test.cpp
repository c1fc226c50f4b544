#include "common/strict_json.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(StrictJson, RefusesWhatLenientParsersAccept) {
  struct Case {
    const char* text;
    bool readable;
  };
  const Case cases[] = {
      {"{\"a\":1}", true},
      {" \t\r\n{\"a\":1}\n ", true},
      {"\xEF\xBB\xBF{\"a\":1}", false},
      {"{\"a\":1,\"a\":2}", false},
      {"{\"o\":{\"a\":1,\"a\":1}}", false},
      {"{\"o\":{\"a\":1},\"p\":{\"a\":1}}", true},
      {"{\"a\":1} x", false},
      {"{\"a\":1}{}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_strict_json(c.text).ok(), c.readable) << c.text;
  }
}

}  // namespace
}  // namespace ostrel
