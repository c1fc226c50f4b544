/*
 * Builds and checks the one fixed credential entry on every call, then reads, writes or removes
 * the refresh token through the given SecretStore. Store and decoder failures become user texts
 * made of a fixed prefix for the operation followed by the StoreError or DecodeError text. Reads
 * turn the stored bytes into UTF-8 text, and no stored bytes gives an empty optional rather than
 * an error.
 */
#include "auth/token_vault.hpp"

#include <fmt/format.h>

#include "auth/token_text.hpp"
#include "common/app_paths.hpp"

namespace ostrel::auth {
namespace {

// Prefixes only; fail appends the underlying error text to one of these.
constexpr std::string_view kOpenFailed = "安全ストレージを開けません: ";
constexpr std::string_view kReadFailed = "安全ストレージから読めません: ";
constexpr std::string_view kUndecodable = "安全ストレージの中身を読めません: ";
constexpr std::string_view kWriteFailed = "安全ストレージに書けません: ";
constexpr std::string_view kDeleteFailed = "安全ストレージから削除できません: ";

// The credential store's own maxima, in bytes of UTF-8.
constexpr std::size_t kUserLimit = 513;
constexpr std::size_t kTargetLimit = 32767;

std::string limit_text(std::string_view attribute, std::size_t limit) {
  return fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit);
}

Error fail(std::string_view prefix, std::string_view text) { return make_error(fmt::format("{}{}", prefix, text)); }

// Builds the entry from the fixed names and checks them; the store is not touched.
Result<EntryName> open_entry() {
  EntryName entry{std::string(kAppIdentifier), std::string(kVaultUser)};
  if (entry.user.size() > kUserLimit) return fail(kOpenFailed, limit_text("user", kUserLimit));
  // The target counts the user, one separator byte and the service. For example, the 13-byte user
  // "refresh_token" with a 20-byte service gives 34.
  const std::size_t target = entry.user.size() + 1 + entry.service.size();
  if (target > kTargetLimit) return fail(kOpenFailed, limit_text("target", kTargetLimit));
  return entry;
}

}  // namespace

// Kind::failure, and any kind not listed, falls through to the generic failure text below.
std::string StoreError::text() const {
  switch (kind) {
    case Kind::access:
      return "Couldn't access platform secure storage: " + reason;
    case Kind::no_entry:
      return "No matching entry found in secure storage";
    case Kind::failure:
      break;
  }
  return "Platform secure storage failure: " + reason;
}

Result<std::optional<std::string>> secure_token_get(SecretStore& store) {
  auto entry = open_entry();
  // An entry that fails the limits stops the call before the store is used.
  if (!entry) return make_error(entry.error());
  auto read = store.read(*entry);
  if (auto* error = std::get_if<StoreError>(&read)) return fail(kReadFailed, error->text());
  auto& bytes = std::get<std::optional<std::string>>(read);
  // When the store holds no bytes, the result is success with an empty optional, not an error.
  if (!bytes) return std::optional<std::string>{};
  auto decoded = decode_token_bytes(*bytes);
  if (auto* error = std::get_if<DecodeError>(&decoded)) return fail(kUndecodable, error->text);
  return std::optional<std::string>{std::move(std::get<std::string>(decoded))};
}

Status secure_token_set(SecretStore& store, const std::string& token) {
  auto entry = open_entry();
  if (!entry) return make_error(entry.error());
  // The token's byte size is checked before the store is touched. A 2561-byte token is rejected
  // with the "secret" limit text of 2560.
  if (token.size() > kSecretLimitBytes) return fail(kWriteFailed, limit_text("secret", kSecretLimitBytes));
  auto written = store.write(*entry, token);
  if (auto* error = std::get_if<StoreError>(&written)) return fail(kWriteFailed, error->text());
  return ok_status();
}

Status secure_token_delete(SecretStore& store) {
  auto entry = open_entry();
  if (!entry) return make_error(entry.error());
  auto removed = store.remove(*entry);
  // Only a StoreError fails here; header promises success for a missing entry.
  if (auto* error = std::get_if<StoreError>(&removed)) return fail(kDeleteFailed, error->text());
  return ok_status();
}

}  // namespace ostrel::auth
