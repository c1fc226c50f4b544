/*
 * Tests the two JSON parsers on input that lenient parsers accept. parse_strict_json refuses a
 * byte-order mark, duplicate keys at any depth, trailing text and empty input.
 * parse_json_keeping_repeats accepts repeated keys but keeps the other bounds. Both must refuse
 * nesting past kMaxJsonDepth and text past kMaxJsonBytes while still reading large or
 * hash-colliding key sets. json_reading::unique_member then picks a member out of kept repeats
 * only when its name occurs once.
 */
#include "common/strict_json.hpp"
#include "common/json_reading.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "support/hostile_json.hpp"

namespace ostrel {
namespace {

TEST(StrictJson, RefusesWhatLenientParsersAccept) {
  struct Case {
    const char* text;
    bool readable;
  };
  // Whitespace around the value is allowed. The same key in two different objects is not a repeat.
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

TEST(StrictJson, HostileInputsAreBoundedAndReadLinearly) {
  const std::string member = R"("a":1)";
  struct Case {
    const char* name;
    std::string text;
    bool strict;   // parse_strict_json reads it
    bool keeping;  // parse_json_keeping_repeats reads it
  };
  // Nesting exactly kMaxJsonDepth arrays deep is read, and one more level is refused.
  const Case cases[] = {
      {"deep nesting, then a key", test::deep_member_then(member), false, false},
      {"nesting at the limit", std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), true, true},
      {"one level past the limit", std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false,
       false},
      {"100,000 keys", test::many_keys_then(member), true, true},
      {"20,000 keys in one hash bucket", test::colliding_keys_then(member), true, true},
      {"NUL, then garbage", test::nul_then_garbage(member), false, false},
      {"a repeated key", test::repeated_ignored_key_then(member), false, true},
      {"longer than the limit", "\"" + std::string(kMaxJsonBytes, 'a') + "\"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_strict_json(c.text).ok(), c.strict);
    EXPECT_EQ(parse_json_keeping_repeats(c.text).ok(), c.keeping);
  }
}

TEST(StrictJson, KeysChosenToCollideAreReadAndTheirRepeatsRefused) {
  // Every fixture key has the same std::hash value. The assertion guards that premise, because
  // without it the test would no longer exercise collisions.
  const auto keys = test::colliding_keys(3000);
  std::set<std::size_t> hashes;
  for (const auto& key : keys) hashes.insert(std::hash<std::string>{}(key));
  ASSERT_EQ(hashes.size(), 1u) << "the fixture no longer collides in std::hash";

  std::string members;
  // Each key maps to its index, and "a":1 closes the object after the trailing comma.
  for (std::size_t i = 0; i < keys.size(); ++i) members += test::json_key(keys[i]) + ":" + std::to_string(i) + ",";
  auto read = parse_strict_json("{" + members + R"("a":1})");
  ASSERT_TRUE(read.ok()) << read.error();
  // All keys plus "a" are present, so equal hashes did not make distinct keys look like repeats.
  ASSERT_EQ(read->size(), keys.size() + 1);
  // Every 499th key is checked against its index.
  for (std::size_t i = 0; i < keys.size(); i += 499) EXPECT_EQ(read->at(keys[i]).get<std::size_t>(), i);

  // A repeat far from its first occurrence, then a later one: the first repeat is named.
  auto repeated =
      parse_strict_json("{" + members + test::json_key(keys[1500]) + ":0," + test::json_key(keys[7]) + ":0}");
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.error(), "duplicate key \"" + keys[1500] + "\"");
  // The parser that keeps repeats accepts the same repeat.
  EXPECT_TRUE(parse_json_keeping_repeats("{" + members + test::json_key(keys[1500]) + ":0}").ok());
}

// For a repeated name unique_member fails, and for a unique name it points to the value. For an
// absent name it gives a null pointer rather than an error.
TEST(StrictJson, KeptRepeatsAreFoundByUniqueMember) {
  auto parsed = parse_json_keeping_repeats(R"({"x":1,"a":true,"x":2})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_FALSE(json_reading::unique_member(*parsed, "x").ok());
  auto a = json_reading::unique_member(*parsed, "a");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(**a, true);
  EXPECT_EQ(*json_reading::unique_member(*parsed, "b"), nullptr);
}

}  // namespace
}  // namespace ostrel
