#include "update/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/os_error.hpp"

namespace ostrel::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

struct SodiumInit {
  SodiumInit() { initialized = sodium_init() >= 0; }
  bool initialized = false;
};

bool sodium_ready() {
  static const SodiumInit init;
  return init.initialized;
}

std::string_view trim_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(trim_line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, const char* what) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return make_error(std::string(what) + " is not valid base64");
  }
  out.resize(len);
  return out;
}

Result<std::string> decoded_text(std::string_view base64_file, const char* what) {
  auto bytes = base64_decode(trim_line(base64_file), what);
  if (!bytes) return make_error(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Result<PublicKey> parse_public_key_text(std::string_view text) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  const auto lines = lines_of(text);
  if (lines.size() != 2 || lines[0].substr(0, kUntrusted.size()) != kUntrusted) {
    return make_error("the update public key is not a minisign public key");
  }
  auto raw = base64_decode(lines[1], "the update public key");
  if (!raw) return make_error(raw.error());
  if (raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return make_error("the update public key is not an Ed25519 minisign key");
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Signature> parse_signature_text(std::string_view text) {
  if (!sodium_ready()) return make_error("the signature library cannot start");
  const auto lines = lines_of(text);
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    return make_error("the update signature is not a minisign signature");
  }
  auto raw = base64_decode(lines[1], "the update signature");
  if (!raw) return make_error(raw.error());
  if (raw->size() != 74) return make_error("the update signature has the wrong length");
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    return make_error("the update signature uses the legacy unhashed scheme, which is not accepted");
  }
  if ((*raw)[0] != 'E' || (*raw)[1] != 'D') return make_error("the update signature's algorithm is unknown");
  auto global = base64_decode(lines[3], "the update signature's global signature");
  if (!global) return make_error(global.error());
  if (global->size() != 64) return make_error("the update signature's global signature has the wrong length");

  Signature sig;
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(sig.global_signature.data(), global->data(), 64);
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

static_assert(sizeof(crypto_generichash_state) <= 384);

Prehash::Prehash() {
  sodium_ready();
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0, 64);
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
  if (signature.key_id != key.key_id) {
    return make_error("the update package is signed with another key than the configured one");
  }
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0) {
    return make_error("the update package's signature does not verify");
  }
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return make_error("the update signature's trusted comment does not verify");
  }
  return ok_status();
}

Status verify_file(const std::filesystem::path& path, const Signature& signature, const PublicKey& key) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return make_error("cannot read the update package: " + last_os_error_text());
  Prehash hash;
  std::vector<char> buffer(1 << 16);
  while (true) {
    const auto n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (n > 0) hash.update(buffer.data(), n);
    if (n < buffer.size()) {
      if (std::ferror(file.get()) != 0) return make_error("cannot read the update package: " + last_os_error_text());
      break;
    }
  }
  return verify_prehashed(hash.finish(), signature, key);
}

}  // namespace ostrel::update
