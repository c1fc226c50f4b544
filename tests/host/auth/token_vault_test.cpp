// The vault against the real Secret Service of the test environment (gnome-keyring, unlocked).
#include "auth/token_vault.hpp"

#include <gtest/gtest.h>

#include <string>

#include "auth/libsecret_store.hpp"

namespace ostrel::auth {
namespace {

// The store the start-up makes once, made once here too.
SecretStore& platform_store() {
  // A function-local static builds the store on first use and keeps it for the whole run, so every
  // test shares one instance.
  static const auto store = make_platform_secret_store();
  return *store;
}

using namespace std::string_literals;

// Writes and reads the entry with libsecret itself, the way another tool would.
class Keyring {
 public:
  // Opens its own Secret Service session, separate from the store, so tests can see the raw bytes
  // the vault wrote and plant bytes as another program would. A failed open is recorded as a test
  // failure without aborting, leaving service_ null.
  Keyring() {
    GError* error = nullptr;
    service_ = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service_) ADD_FAILURE() << "no Secret Service: " << error->message;
    g_clear_error(&error);
  }
  ~Keyring() { g_clear_object(&service_); }

  void store_raw(const std::string& bytes) {
    GHashTable* attributes = attributes_();
    // The secret is handed over as a buffer with an explicit length, so zero bytes and invalid
    // UTF-8 from the test cases reach the keyring unchanged.
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
    GError* error = nullptr;
    // Written without our schema name, as a foreign tool does.
    EXPECT_TRUE(secret_service_store_sync(service_, nullptr, attributes, SECRET_COLLECTION_DEFAULT, "foreign", value,
                                          nullptr, &error))
        << (error ? error->message : "");
    g_clear_error(&error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
  }

  // The raw bytes stored under the entry's attributes, or "<none>".
  std::string lookup_raw() {
    GHashTable* attributes = attributes_();
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_sync(service_, nullptr, attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    EXPECT_EQ(error, nullptr);
    g_clear_error(&error);
    if (!value) return "<none>";
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Built from pointer and length so embedded zero bytes are kept.
    std::string out(bytes, length);
    secret_value_unref(value);
    return out;
  }

 private:
  // Keys and values are string literals inserted without copying or free functions, which works
  // because literals live for the whole program. These attributes must match the ones the vault
  // stores under; the tests rely on that when lookup_raw reads what secure_token_set wrote.
  static GHashTable* attributes_() {
    GHashTable* t = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(t, const_cast<char*>("service"), const_cast<char*>("us.tamsor.desktop"));
    g_hash_table_insert(t, const_cast<char*>("user"), const_cast<char*>("refresh_token"));
    return t;
  }
  SecretService* service_ = nullptr;
};

class VaultTest : public testing::Test {
 protected:
  // Every test starts from no entry, and delete must succeed even when nothing is stored.
  void SetUp() override { ASSERT_TRUE(secure_token_delete(platform_store()).ok()); }
  // Leaves no entry for later tests. The result is discarded because a failed cleanup is not what
  // any test checks.
  void TearDown() override { (void)secure_token_delete(platform_store()); }

  // Flattens the nested result into one string: an error gets the "error: " prefix, a missing
  // entry reads "<null>", and a present one its text. "<null>" and "" stay distinct, which the
  // empty-secret test relies on.
  static std::string get_text() {
    auto r = secure_token_get(platform_store());
    if (!r) return "error: " + r.error();
    return r->has_value() ? **r : "<null>";
  }

  // Built per test, so each test opens and closes its own Secret Service connection.
  Keyring keyring_;
};

TEST_F(VaultTest, MissingEntryReadsNullAndDeletesTwice) {
  EXPECT_EQ(get_text(), "<null>");
  EXPECT_TRUE(secure_token_delete(platform_store()).ok());
  EXPECT_TRUE(secure_token_delete(platform_store()).ok());
}

// The second set replaces the first rather than adding an entry. The non-ASCII character checks
// that the text is stored as the same UTF-8 bytes, read back through libsecret directly and
// through the vault.
TEST_F(VaultTest, SetStoresExactBytesAndReplaces) {
  ASSERT_TRUE(secure_token_set(platform_store(), "first.token").ok());
  ASSERT_TRUE(secure_token_set(platform_store(), "eyJjdHkiOiJKV1QifQ.second-token_ü").ok());
  EXPECT_EQ(keyring_.lookup_raw(), "eyJjdHkiOiJKV1QifQ.second-token_ü");
  EXPECT_EQ(get_text(), "eyJjdHkiOiJKV1QifQ.second-token_ü");

  ASSERT_TRUE(secure_token_delete(platform_store()).ok());
  EXPECT_EQ(keyring_.lookup_raw(), "<none>");
  EXPECT_EQ(get_text(), "<null>");
}

TEST_F(VaultTest, EmptySecretIsEmptyTextNotNull) {
  ASSERT_TRUE(secure_token_set(platform_store(), "").ok());
  EXPECT_EQ(get_text(), "");
}

// 2560 single-byte characters sit exactly at the limit and are accepted and read back whole.
TEST_F(VaultTest, SecretLimitIs2560Bytes) {
  const std::string at_limit(2560, 'a');
  ASSERT_TRUE(secure_token_set(platform_store(), at_limit).ok());
  EXPECT_EQ(get_text(), at_limit);

  // 2,561 bytes of UTF-8 though fewer characters: the limit counts bytes.
  const std::string over = std::string(2558, 'b') + "\xc3\xbc";
  ASSERT_EQ(over.size(), 2560u);
  // The refused write must leave the earlier 2560-byte secret in place, which the last read
  // confirms.
  const auto rejected = secure_token_set(platform_store(), over + "c");
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error(),
            "安全ストレージに書けません: Attribute 'secret' is longer than platform limit of 2560 chars");
  EXPECT_EQ(get_text(), at_limit);
}

// Bytes planted by store_raw go through the vault's own decoding. An even length with zero bytes
// is read as UTF-16LE, an odd length stays UTF-8, and each decode failure gets the vault's
// read-error prefix.
TEST_F(VaultTest, DecodesBytesWrittenByOtherTools) {
  struct Case {
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {"t\0o\0k\0"s, "tok"},
      {"a\0b"s, "a\0b"s},
      {"\x3d\xd8\x41\x00"s, "error: 安全ストレージの中身を読めません: invalid utf-16: lone surrogate found"},
      {"ab\xff", "error: 安全ストレージの中身を読めません: invalid utf-8 sequence of 1 bytes from index 2"},
      {"ab\xe3\x81", "error: 安全ストレージの中身を読めません: incomplete utf-8 byte sequence from index 2"},
  };
  for (const auto& c : cases) {
    // libsecret updates an item whose attributes match instead of adding one, so each round
    // overwrites the previous case's bytes.
    keyring_.store_raw(c.stored);
    EXPECT_EQ(get_text(), c.expected) << testing::PrintToString(c.stored);
    // A failed read leaves the entry as it was.
    EXPECT_EQ(keyring_.lookup_raw(), c.stored);
  }
}

}  // namespace
}  // namespace ostrel::auth
