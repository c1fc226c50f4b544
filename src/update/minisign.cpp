/*
 * Parses minisign public keys and signatures and verifies prehashed Ed25519 signatures with
 * libsodium. The text parsers split the file into trimmed lines, check the comment prefixes,
 * base64-decode the key or signature line and cut its bytes at fixed offsets; the base64_file
 * forms first decode the whole file to text. Prehash keeps a libsodium BLAKE2b state in its own
 * aligned buffer, and verify_prehashed checks the key id, the signature over the 64-byte hash and
 * then the global signature. sodium_ready initialises libsodium once and is called before any
 * library work.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "common/os_error.hpp"

namespace ostrel::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The decoded key and signature lines: a two-letter algorithm, the key id, then the key or the
// signature.
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kKeyIdOffset = kAlgorithmBytes;
// The payload starts at 2 + 8 = 10 bytes, so a key line decodes to 10 + 32 = 42 bytes and a
// signature line to 10 + 64 = 74.
constexpr std::size_t kPayloadOffset = kKeyIdOffset + std::tuple_size_v<KeyId>;
constexpr std::size_t kPublicKeyLineBytes = kPayloadOffset + std::tuple_size_v<decltype(PublicKey::key)>;
constexpr std::size_t kSignatureLineBytes = kPayloadOffset + std::tuple_size_v<decltype(Signature::signature)>;
constexpr std::size_t kGlobalSignatureBytes = std::tuple_size_v<decltype(Signature::global_signature)>;
// The files' lines: a public key has the first two, a signature all four.
constexpr std::size_t kCommentLine = 0;
constexpr std::size_t kKeyOrSignatureLine = 1;
constexpr std::size_t kTrustedCommentLine = 2;
constexpr std::size_t kGlobalSignatureLine = 3;
constexpr std::size_t kPublicKeyLines = 2;
constexpr std::size_t kSignatureLines = 4;

// Compares only the first two bytes; name must hold at least two characters.
bool algorithm_is(const std::vector<std::uint8_t>& raw, std::string_view name) {
  return raw.size() >= kAlgorithmBytes && raw[0] == static_cast<std::uint8_t>(name[0]) &&
         raw[1] == static_cast<std::uint8_t>(name[1]);
}

// Copies N bytes from offset without bounds checks, so callers must have checked raw's exact
// length first.
template <std::size_t N>
void copy_at(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& raw, std::size_t offset) {
  std::memcpy(out.data(), raw.data() + offset, N);
}

struct SodiumInit {
  SodiumInit() { initialized = sodium_init() >= 0; }
  bool initialized = false;
};

// The function-local static runs sodium_init once, even with concurrent callers, and a failed
// start is reported by each later call.
bool sodium_ready() {
  static const SodiumInit init;
  return init.initialized;
}

// Trailing carriage returns, spaces and tabs go, so files with CRLF line ends parse; leading
// whitespace stays.
std::string_view trim_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Each newline ends a line; trailing empty lines are dropped, so "a\nb\n\n" gives two lines, while
// empty lines in between are kept and counted.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(
        trim_line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, const char* what) {
  // Room for every full quartet plus slack: 56 base64 characters give 42 + 3 = 45 bytes, and len
  // reports how many were actually written.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // No characters are ignored, and end must reach the end of the text, so trailing characters
  // after valid base64 fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return make_error(std::string(what) + " is not valid base64");
  }
  out.resize(len);
  return out;
}

Result<std::string> decoded_text(std::string_view base64_file, const char* what) {
  // Only trailing whitespace is trimmed from the blob, as a settings value may end with a newline.
  auto bytes = base64_decode(trim_line(base64_file), what);
  if (!bytes) return make_error(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Result<PublicKey> parse_public_key_text(std::string_view text) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  const auto lines = lines_of(text);
  // Exactly two lines remain after trailing empty ones, and the first must start with the
  // untrusted comment prefix.
  if (lines.size() != kPublicKeyLines || lines[kCommentLine].substr(0, kUntrusted.size()) != kUntrusted) {
    return make_error("the update public key is not a minisign public key");
  }
  auto raw = base64_decode(lines[kKeyOrSignatureLine], "the update public key");
  if (!raw) return make_error(raw.error());
  if (raw->size() != kPublicKeyLineBytes || !algorithm_is(*raw, "Ed")) {
    return make_error("the update public key is not an Ed25519 minisign key");
  }
  PublicKey key;
  copy_at(key.key_id, *raw, kKeyIdOffset);
  copy_at(key.key, *raw, kPayloadOffset);
  return key;
}

Result<Signature> parse_signature_text(std::string_view text) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  const auto lines = lines_of(text);
  if (lines.size() != kSignatureLines || lines[kCommentLine].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[kTrustedCommentLine].substr(0, kTrusted.size()) != kTrusted) {
    return make_error("the update signature is not a minisign signature");
  }
  auto raw = base64_decode(lines[kKeyOrSignatureLine], "the update signature");
  if (!raw) return make_error(raw.error());
  if (raw->size() != kSignatureLineBytes) return make_error("the update signature has the wrong length");
  // "Ed" is tested before "ED" so that the legacy scheme gets its own message instead of
  // "unknown".
  if (algorithm_is(*raw, "Ed")) {
    return make_error("the update signature uses the legacy unhashed scheme, which is not accepted");
  }
  if (!algorithm_is(*raw, "ED")) return make_error("the update signature's algorithm is unknown");
  auto global = base64_decode(lines[kGlobalSignatureLine], "the update signature's global signature");
  if (!global) return make_error(global.error());
  if (global->size() != kGlobalSignatureBytes) {
    return make_error("the update signature's global signature has the wrong length");
  }

  Signature sig;
  copy_at(sig.key_id, *raw, kKeyIdOffset);
  copy_at(sig.signature, *raw, kPayloadOffset);
  // The prefix is stripped, so trusted_comment holds exactly the bytes the global signature
  // covers.
  sig.trusted_comment = std::string(lines[kTrustedCommentLine].substr(kTrusted.size()));
  copy_at(sig.global_signature, *global, 0);
  return sig;
}

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  auto text = decoded_text(base64_file, "the update public key");
  if (!text) return make_error(text.error());
  return parse_public_key_text(*text);
}

Result<Signature> parse_signature(std::string_view base64_file) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  auto text = decoded_text(base64_file, "the update signature");
  if (!text) return make_error(text.error());
  return parse_signature_text(*text);
}

// state_ is 384 bytes; this keeps the cast in the methods below from reaching past it.
static_assert(sizeof(crypto_generichash_state) <= 384);

Prehash::Prehash() {
  sodium_ready();
  // No key and a 64-byte output: plain unkeyed BLAKE2b-512.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                          std::tuple_size_v<Blake2b512>);
}

void Prehash::update(const void* data, std::size_t size) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                            static_cast<const unsigned char*>(data), size);
}

Blake2b512 Prehash::finish() {
  Blake2b512 out{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()), out.data(), out.size());
  return out;
}

Status verify_prehashed(const Blake2b512& hash, const Signature& signature, const PublicKey& key) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  // A key id mismatch is reported before any signature math, so a package signed with another key
  // gets a clear message.
  if (signature.key_id != key.key_id) {
    return make_error("the update package is signed with another key than the configured one");
  }
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0) {
    return make_error("the update package's signature does not verify");
  }
  // The global message is the 64 signature bytes followed by the trusted comment without its
  // prefix.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return make_error("the update signature's trusted comment does not verify");
  }
  return ok_status();
}

// Unlike install_verified, this hashes the file as it lies on disk rather than while copying it.
Status verify_file(const std::filesystem::path& path, const Signature& signature, const PublicKey& key) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return make_error("cannot read the update package: " + last_os_error_text());
  Prehash hash;
  std::vector<char> buffer(1 << 16);
  while (true) {
    const auto n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (n > 0) hash.update(buffer.data(), n);
    // A short read means end of file or an error, and ferror tells them apart.
    if (n < buffer.size()) {
      if (std::ferror(file.get()) != 0) return make_error("cannot read the update package: " + last_os_error_text());
      break;
    }
  }
  return verify_prehashed(hash.finish(), signature, key);
}

}  // namespace ostrel::update
