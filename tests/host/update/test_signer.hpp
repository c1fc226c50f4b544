#pragma once
// Makes minisign key and signature files at run time: the tests never carry a private key.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::update::testing {

inline std::string to_base64(const std::uint8_t* data, std::size_t size) {
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline std::string to_base64(std::string_view text) {
  return to_base64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class TestSigner {
 public:
  TestSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk_.data(), sk_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The public-key file's text.
  std::string public_key_file() const {
    std::vector<std::uint8_t> raw{'E', 'd'};
    raw.insert(raw.end(), key_id_.begin(), key_id_.end());
    raw.insert(raw.end(), pk_.begin(), pk_.end());
    std::string id_hex;
    for (auto it = key_id_.rbegin(); it != key_id_.rend(); ++it) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      id_hex += kHex[*it >> 4];
      id_hex += kHex[*it & 15];
    }
    return "untrusted comment: minisign public key " + id_hex + "\n" + to_base64(raw.data(), raw.size()) + "\n";
  }

  // The signature file's text. `algorithm` "ED" hashes first; "Ed" is the legacy form.
  std::string sign(std::string_view data, std::string_view algorithm = "ED",
                   std::string trusted = "timestamp:1765000000\tfile:ostrel") const {
    std::array<std::uint8_t, 64> sig{};
    if (algorithm == "ED") {
      std::array<std::uint8_t, 64> hash{};
      crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         nullptr, 0);
      crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), sk_.data());
    } else {
      crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           sk_.data());
    }
    std::vector<std::uint8_t> raw{static_cast<std::uint8_t>(algorithm[0]), static_cast<std::uint8_t>(algorithm[1])};
    raw.insert(raw.end(), key_id_.begin(), key_id_.end());
    raw.insert(raw.end(), sig.begin(), sig.end());

    std::vector<std::uint8_t> global_input(sig.begin(), sig.end());
    global_input.insert(global_input.end(), trusted.begin(), trusted.end());
    std::array<std::uint8_t, 64> global{};
    crypto_sign_detached(global.data(), nullptr, global_input.data(), global_input.size(), sk_.data());

    return "untrusted comment: signature from minisign secret key\n" + to_base64(raw.data(), raw.size()) +
           "\ntrusted comment: " + trusted + "\n" + to_base64(global.data(), global.size()) + "\n";
  }

  void set_key_id(const std::array<std::uint8_t, 8>& id) { key_id_ = id; }
  const std::array<std::uint8_t, 8>& key_id() const { return key_id_; }

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace ostrel::update::testing
