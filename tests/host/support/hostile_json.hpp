#pragma once
// JSON texts that once crashed or stalled the host's readers of outside data. Each wraps the
// members a reader needs (`members`, without braces) with the hostile part.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// Distinct 16-byte keys that all have the same std::hash<std::string> (libstdc++'s 64-bit
// MurmurHash with its fixed seed), so a hash set puts them all in one bucket whatever its size.
// The first 8 bytes count up; the last 8 are solved for, and kept when they are all ASCII.
inline std::vector<std::string> colliding_keys(std::size_t count) {
  constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ull;
  constexpr std::uint64_t kSeed = 0xc70f6907ull;
  constexpr std::uint64_t kTarget = 0x0123456789abcdefull;  // the hash state after both blocks
  const auto inverse = [](std::uint64_t a) {
    std::uint64_t x = a;  // Newton's iteration for the inverse modulo 2^64 of an odd number
    for (int i = 0; i < 6; ++i) x *= 2 - a * x;
    return x;
  };
  const auto shift_mix = [](std::uint64_t v) { return v ^ (v >> 47); };  // its own inverse
  const std::uint64_t kMulInverse = inverse(kMul);
  const std::uint64_t start = kSeed ^ (16 * kMul);
  std::vector<std::string> keys;
  for (std::uint64_t n = 0; keys.size() < count; ++n) {
    char first[8];
    for (int i = 0; i < 8; ++i) first[i] = static_cast<char>('a' + (n >> (4 * i) & 15));
    std::uint64_t block = 0;
    std::memcpy(&block, first, 8);
    const std::uint64_t state = (start ^ (shift_mix(block * kMul) * kMul)) * kMul;
    const std::uint64_t mixed = state ^ (kTarget * kMulInverse);
    const std::uint64_t second = shift_mix(mixed * kMulInverse) * kMulInverse;
    if ((second & 0x8080808080808080ull) != 0) continue;
    std::string key(first, 8);
    key.append(reinterpret_cast<const char*>(&second), 8);
    keys.push_back(std::move(key));
  }
  return keys;
}

// A key as JSON text: ASCII control characters, quotes and backslashes escaped.
inline std::string json_key(std::string_view key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : key) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// {"<colliding key>":0,…,<members>}: keys chosen to fall into one bucket of a fixed-seed hash set.
inline std::string colliding_keys_then(std::string_view members, std::size_t keys = 20000) {
  std::string out = "{";
  for (const auto& key : colliding_keys(keys)) out += json_key(key) + ":0,";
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
