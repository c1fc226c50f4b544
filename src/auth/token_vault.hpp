#pragma once
// The refresh-token vault: the bodies of secure_token_get, secure_token_set and
// secure_token_delete, on the store that the start-up made. Every call opens the one entry afresh;
// nothing is kept or logged here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "auth/secret_store.hpp"
#include "common/result.hpp"

namespace ostrel::auth {

inline constexpr std::string_view kVaultUser = "refresh_token";
inline constexpr std::size_t kSecretLimitBytes = 2560;

// The stored refresh token, or nullopt when there is none.
Result<std::optional<std::string>> secure_token_get(SecretStore& store);
Status secure_token_set(SecretStore& store, const std::string& token);
// Succeeds also when there was no entry.
Status secure_token_delete(SecretStore& store);

}  // namespace ostrel::auth
