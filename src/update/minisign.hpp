#pragma once
// minisign signatures: Ed25519 over the BLAKE2b-512 hash of the file (algorithm "ED"), with a
// global signature over the signature and its trusted comment. Legacy signatures over the whole
// file ("Ed") are refused: our packages are always signed prehashed, and one accepted form keeps
// a downgrade of the scheme out.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace ostrel::update {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The settings carry both as base64 of the file's text (comment line and key or signature lines).
Result<PublicKey> parse_public_key(std::string_view base64_file);
Result<Signature> parse_signature(std::string_view base64_file);

// The files' text itself.
Result<PublicKey> parse_public_key_text(std::string_view text);
Result<Signature> parse_signature_text(std::string_view text);

using Blake2b512 = std::array<std::uint8_t, 64>;

// Incremental BLAKE2b-512, so a package is hashed as it is read.
class Prehash {
 public:
  Prehash();
  void update(const void* data, std::size_t size);
  Blake2b512 finish();

 private:
  alignas(64) std::array<unsigned char, 384> state_{};
};

// Checks the key id, the signature over the hash and the global signature.
Status verify_prehashed(const Blake2b512& hash, const Signature& signature, const PublicKey& key);

// Reads and verifies the file as it is on disk.
Status verify_file(const std::filesystem::path& path, const Signature& signature, const PublicKey& key);

}  // namespace ostrel::update
