#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "update/test_signer.hpp"

namespace ostrel::update {
namespace {

using testing::TestSigner;
using testing::to_base64;

Status verify_text(std::string_view data, const std::string& sig_file, const std::string& key_file) {
  auto key = parse_public_key(to_base64(key_file));
  if (!key) return make_error(key.error());
  auto sig = parse_signature(to_base64(sig_file));
  if (!sig) return make_error(sig.error());
  Prehash hash;
  hash.update(data.data(), data.size());
  return verify_prehashed(hash.finish(), *sig, *key);
}

TEST(Minisign, AcceptsAPackageSignedWithTheConfiguredKey) {
  TestSigner signer;
  const std::string package = "new executable bytes";
  auto status = verify_text(package, signer.sign(package), signer.public_key_file());
  EXPECT_TRUE(status) << status.error();
  // The configured key is the base64 text of a two-line key file: 152 characters.
  EXPECT_EQ(to_base64(signer.public_key_file()).size(), 152u);
}

TEST(Minisign, RefusesEverythingElse) {
  TestSigner signer;
  TestSigner other;
  TestSigner impostor;  // another key that claims the configured key's id
  impostor.set_key_id(signer.key_id());
  const std::string package = "new executable bytes";
  const std::string key = signer.public_key_file();

  std::string forged_comment = signer.sign(package);
  forged_comment.replace(forged_comment.find("file:ostrel"), 11, "file:evil!!");

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
  };
  for (const Case& c : {
           Case{"changed package", package + "!", signer.sign(package)},
           Case{"another key", package, other.sign(package)},
           Case{"another key with the same id", package, impostor.sign(package)},
           Case{"legacy unhashed signature", package, signer.sign(package, "Ed")},
           Case{"changed trusted comment", package, forged_comment},
       }) {
    EXPECT_FALSE(verify_text(c.data, c.signature, key)) << c.name;
  }
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  TestSigner signer;
  const std::string sig = signer.sign("x");
  for (const std::string& bad : {std::string(""), std::string("not base64!"), to_base64("one line only"),
                                 to_base64("untrusted comment: k\nRWQ=\n"), to_base64(sig)}) {
    EXPECT_FALSE(parse_public_key(bad)) << bad;
  }
  const std::string lines[] = {"untrusted comment: s", sig.substr(sig.find('\n') + 1, 100), "trusted comment: t",
                               "AAAA"};
  for (const std::string& bad : {std::string(""), to_base64(signer.public_key_file()),
                                 to_base64(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n"),
                                 to_base64(lines[0] + "\n" + lines[1] + "\n" + "comment: t\n" + lines[3] + "\n")}) {
    EXPECT_FALSE(parse_signature(bad)) << bad;
  }
  // Windows line endings in the files are read like plain ones.
  std::string crlf = sig;
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  EXPECT_TRUE(verify_text("x", crlf, signer.public_key_file()));
}

TEST(Minisign, VerifiesAFileOnDiskAcrossReadChunks) {
  TestSigner signer;
  const std::string package(200'000, 'p');  // larger than one read buffer
  const auto path = std::filesystem::temp_directory_path() / ("ostrel-minisign-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << package;
  auto key = parse_public_key(to_base64(signer.public_key_file()));
  auto good = parse_signature(to_base64(signer.sign(package)));
  auto bad = parse_signature(to_base64(signer.sign(package + "x")));
  ASSERT_TRUE(key && good && bad);
  EXPECT_TRUE(verify_file(path, *good, *key));
  EXPECT_FALSE(verify_file(path, *bad, *key));
  std::filesystem::remove(path);
  EXPECT_FALSE(verify_file(path, *good, *key));
}

}  // namespace
}  // namespace ostrel::update
