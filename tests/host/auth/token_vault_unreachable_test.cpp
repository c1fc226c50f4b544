// Runs with the session bus address pointing at a socket nobody listens on (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>

#include "auth/token_vault.hpp"

namespace ostrel::auth {
namespace {

// The store the start-up makes once, made once here too.
SecretStore& platform_store() {
  static const auto store = make_platform_secret_store();
  return *store;
}

const std::string kAccess = "Couldn't access platform secure storage: ";

TEST(VaultWithoutSecretService, EveryCommandFailsWithAccessTextAndNoFallback) {
  const auto got = secure_token_get(platform_store());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().rfind("安全ストレージから読めません: " + kAccess, 0), 0u) << got.error();
  EXPECT_GT(got.error().size(), ("安全ストレージから読めません: " + kAccess).size()) << "the bus's reason follows";

  const auto set = secure_token_set(platform_store(), "tok");
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().rfind("安全ストレージに書けません: " + kAccess, 0), 0u) << set.error();

  const auto removed = secure_token_delete(platform_store());
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().rfind("安全ストレージから削除できません: " + kAccess, 0), 0u) << removed.error();

  // Nothing was kept elsewhere: the read still fails instead of finding "tok".
  EXPECT_FALSE(secure_token_get(platform_store()).ok());
}

}  // namespace
}  // namespace ostrel::auth
