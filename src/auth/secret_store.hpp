#pragma once
// The platform's credential store as the refresh-token vault sees it: one entry named by a
// service and a user, holding raw secret bytes. Free of any platform header; the Secret Service
// backend lives in libsecret_store.cpp.
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ostrel::auth {

// The entry as the store names it.
struct EntryName {
  std::string service;
  std::string user;
};

// Why the store failed, in words the page may show after the command's own prefix.
struct StoreError {
  enum class Kind {
    access,    // no store reachable, or it stays locked
    failure,   // any other failure of the store
    no_entry,  // the entry is missing where that is an error
  };
  Kind kind = Kind::failure;
  std::string reason;  // the store's own reason, empty for no_entry

  std::string text() const;
};

template <class T>
using StoreResult = std::variant<T, StoreError>;

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // nullopt when there is no entry.
  virtual StoreResult<std::optional<std::string>> read(const EntryName& entry) = 0;
  // Replaces an existing entry of the same name.
  virtual StoreResult<std::monostate> write(const EntryName& entry, const std::string& secret) = 0;
  // Succeeds also when there was no entry.
  virtual StoreResult<std::monostate> remove(const EntryName& entry) = 0;
  // The application is exiting: a call that waits for the user (an unlock prompt) ends now with an
  // access error, and so does every later call. Safe from any thread.
  virtual void cancel_waits() {}
};

// The store of this platform: the Secret Service over the session bus (ostrel_auth_libsecret). The
// start-up makes it once. There is no fallback to a file: without a reachable service every
// operation fails with an access error.
std::unique_ptr<SecretStore> make_platform_secret_store();

}  // namespace ostrel::auth
