#include "update/executable_swap.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "update/test_signer.hpp"

namespace ostrel::update {
namespace {

namespace fs = std::filesystem;
using testing::TestSigner;
using testing::to_base64;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExecutableSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-swap-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "app");
    target_ = dir_ / "app" / "ostrel";
    std::ofstream(target_, std::ios::binary) << "old executable";
    fs::permissions(target_, fs::perms(0755));
    package_ = dir_ / "ostrel-1.0.0.package";
    std::ofstream(package_, std::ios::binary) << kNew;
    key_ = *parse_public_key(to_base64(signer_.public_key_file()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  Signature signature_of(std::string_view data) { return *parse_signature(to_base64(signer_.sign(data))); }

  // Nothing but the executable may remain in its folder.
  void expect_folder_holds_only_target() {
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "app")) ++entries;
    EXPECT_EQ(entries, 1u);
  }

  static constexpr std::string_view kNew = "new executable";
  TestSigner signer_;
  fs::path dir_, target_, package_;
  PublicKey key_;
};

TEST_F(ExecutableSwap, ReplacesTheExecutableWithTheVerifiedPackage) {
  auto status = install_verified(package_, target_, signature_of(kNew), key_);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(read_all(target_), kNew);
  EXPECT_EQ(::access(target_.c_str(), X_OK), 0);
  expect_folder_holds_only_target();
}

TEST_F(ExecutableSwap, KeepsTheOldExecutableWhenThePackageDoesNotVerify) {
  // The package changed after it was downloaded and checked.
  auto status = install_verified(package_, target_, signature_of("what was downloaded"), key_);
  ASSERT_FALSE(status);
  EXPECT_EQ(read_all(target_), "old executable");
  expect_folder_holds_only_target();
}

TEST_F(ExecutableSwap, ReportsAMissingPackageOrFolder) {
  auto missing = install_verified(dir_ / "nothing", target_, signature_of(kNew), key_);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();

  auto no_folder = install_verified(package_, dir_ / "gone" / "ostrel", signature_of(kNew), key_);
  ASSERT_FALSE(no_folder);
  EXPECT_NE(no_folder.error().find("application's folder"), std::string::npos) << no_folder.error();
  EXPECT_EQ(read_all(target_), "old executable");
}

}  // namespace
}  // namespace ostrel::update
