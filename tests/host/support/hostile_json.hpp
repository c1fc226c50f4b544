#pragma once
// JSON texts that once crashed or stalled the host's readers of outside data. Each wraps the
// members a reader needs (`members`, without braces) with the hostile part.
#include <string>
#include <string_view>

namespace ostrel::test {

// {"x":[[[ … ]]],<members>}: an earlier member nested far deeper than any real file.
inline std::string deep_member_then(std::string_view members, std::size_t depth = 100000) {
  return "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "," + std::string(members) + "}";
}

// {"0":0,"1":0,…,<members>}: 100,000 keys we ignore, still under the 1 MiB limit.
inline std::string many_keys_then(std::string_view members, std::size_t keys = 100000) {
  std::string out = "{";
  for (std::size_t i = 0; i < keys; ++i) out += "\"" + std::to_string(i) + "\":0,";
  return out + std::string(members) + "}";
}

// {<members>}\0garbage: the library would stop at the NUL as if the text ended there.
inline std::string nul_then_garbage(std::string_view members) {
  return "{" + std::string(members) + "}" + std::string(1, '\0') + "garbage";
}

// {"x":1,"x":2,<members>}: a key nobody reads, given twice.
inline std::string repeated_ignored_key_then(std::string_view members) {
  return "{\"x\":1,\"x\":2," + std::string(members) + "}";
}

}  // namespace ostrel::test
