#include "auth/libsecret_store.hpp"

#include <memory>

#include "auth/secret_store.hpp"

namespace ostrel::auth {
namespace {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct SecretValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// The label shown by keyring managers; never read back.
constexpr const char* kLabel = "Ostrel sign-in (refresh token, written by ostrel_auth " OSTREL_VERSION ")";

bool is_access_failure(const GError* e) {
  if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED;
  if (e->domain == G_DBUS_ERROR) {
    switch (e->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_BAD_ADDRESS:
      case G_DBUS_ERROR_FILE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        return true;
      default:
        return false;
    }
  }
  // Transport failures of the bus itself; a remote error that GIO could not map is not one.
  return e->domain == G_IO_ERROR && e->code != G_IO_ERROR_DBUS_ERROR;
}

StoreError classify(GError* raw) {
  ErrorPtr e(raw);
  if (!e) return StoreError{StoreError::Kind::failure, "unknown failure"};
  g_dbus_error_strip_remote_error(e.get());
  return StoreError{is_access_failure(e.get()) ? StoreError::Kind::access : StoreError::Kind::failure, e->message};
}

AttributesPtr attributes_of(const EntryName& entry) {
  return AttributesPtr(
      secret_attributes_build(vault_schema(), "service", entry.service.c_str(), "user", entry.user.c_str(), nullptr));
}

// A fresh connection to the Secret Service for one operation.
std::variant<ServicePtr, StoreError> connect(GCancellable* cancellable) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
  if (!bus) return classify(error);
  // GIO's shared bus connection ends the process when the bus goes away; we would rather fail
  // the next command.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_object_unref(bus);
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
  if (!service) return classify(error);
  return ServicePtr(service);
}

void wake_context(GCancellable*, gpointer context) { g_main_context_wakeup(static_cast<GMainContext*>(context)); }

// Runs one asynchronous libsecret call (start, given the completion callback and its data) in a
// main context of this thread's own, and waits for its result. Gives up once the store is
// cancelled even when libsecret never completes the call (cancelling its unlock prompt can leave
// the call pending): null then.
template <class Start>
GAsyncResult* wait_for(GCancellable* cancellable, Start start) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  // Outlives this call when it is given up: the pending call may still hold it.
  auto* slot = new GAsyncResult*(nullptr);
  start([](GObject*, GAsyncResult* result,
           gpointer data) { *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(result)); },
        slot);
  const gulong handler = g_cancellable_connect(cancellable, G_CALLBACK(wake_context), context, nullptr);
  while (*slot == nullptr && !g_cancellable_is_cancelled(cancellable)) g_main_context_iteration(context, TRUE);
  g_cancellable_disconnect(cancellable, handler);
  GAsyncResult* result = *slot;
  if (result != nullptr) {
    delete slot;
    // What the call left behind (its clean-up) runs before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

StoreError cancelled() { return StoreError{StoreError::Kind::access, "the application is exiting"}; }

// Runs on the commands' own pool thread: the calls wait, an unlock prompt for as long as the user
// takes, but never on the main thread.
class LibsecretStore final : public SecretStore {
 public:
  LibsecretStore() : cancellable_(g_cancellable_new()) {}

  void cancel_waits() override { g_cancellable_cancel(cancellable_.get()); }

  StoreResult<std::optional<std::string>> read(const EntryName& entry) override {
    auto service = connect(cancellable_.get());
    if (auto* failed = std::get_if<StoreError>(&service)) return *failed;
    SecretService* secrets = std::get<ServicePtr>(service).get();
    auto attributes = attributes_of(entry);
    auto found = search(secrets, attributes.get());
    if (auto* failed = std::get_if<StoreError>(&found)) return *failed;
    auto& list = std::get<ItemList>(found);
    if (!list) return std::optional<std::string>{};
    if (secret_item_get_locked(static_cast<SecretItem*>(list->data))) {
      // Its keyring is locked: the Secret Service asks the user, for as long as they take.
      auto unlocked = unlock(secrets, list.get());
      if (unlocked) return *unlocked;
      found = search(secrets, attributes.get());
      if (auto* failed = std::get_if<StoreError>(&found)) return *failed;
      if (!std::get<ItemList>(found)) return std::optional<std::string>{};
    }
    auto* item = static_cast<SecretItem*>(std::get<ItemList>(found)->data);
    if (secret_item_get_locked(item)) {
      return StoreError{StoreError::Kind::access, "the keyring holding the entry stays locked"};
    }
    ValuePtr value(secret_item_get_secret(item));
    if (!value) return StoreError{StoreError::Kind::failure, "the Secret Service did not hand out the secret"};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>{std::string(bytes, length)};
  }

  StoreResult<std::monostate> write(const EntryName& entry, const std::string& secret) override {
    auto service = connect(cancellable_.get());
    if (auto* failed = std::get_if<StoreError>(&service)) return *failed;
    SecretService* secrets = std::get<ServicePtr>(service).get();
    GError* error = nullptr;
    // A locked default keyring is unlocked first, so that the store itself never waits for the user.
    std::unique_ptr<SecretCollection, GObjectUnref> collection(secret_collection_for_alias_sync(
        secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable_.get(), &error));
    if (error) return classify(error);
    if (collection && secret_collection_get_locked(collection.get())) {
      GList one{collection.get(), nullptr, nullptr};
      if (auto unlocked = unlock(secrets, &one)) return *unlocked;
    }
    auto attributes = attributes_of(entry);
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const gboolean stored =
        secret_service_store_sync(secrets, vault_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, kLabel,
                                  value.get(), cancellable_.get(), &error);
    if (!stored) return classify(error);
    return std::monostate{};
  }

  StoreResult<std::monostate> remove(const EntryName& entry) override {
    auto service = connect(cancellable_.get());
    if (auto* failed = std::get_if<StoreError>(&service)) return *failed;
    auto attributes = attributes_of(entry);
    GError* error = nullptr;
    // FALSE without an error means there was nothing to delete.
    secret_service_clear_sync(std::get<ServicePtr>(service).get(), vault_schema(), attributes.get(), cancellable_.get(),
                              &error);
    if (error) return classify(error);
    return std::monostate{};
  }

 private:
  using ItemList = std::unique_ptr<GList, void (*)(GList*)>;

  // The matching items, locked ones included, with the secrets of the unlocked ones; never asks
  // the user.
  std::variant<ItemList, StoreError> search(SecretService* secrets, GHashTable* attributes) {
    GError* error = nullptr;
    GList* items = secret_service_search_sync(secrets, vault_schema(), attributes, SECRET_SEARCH_LOAD_SECRETS,
                                              cancellable_.get(), &error);
    if (error) return classify(error);
    return ItemList(items, [](GList* l) { g_list_free_full(l, g_object_unref); });
  }

  // Asks the Secret Service to unlock the objects (it may prompt the user). An error, or nothing
  // when the call ended (the objects may still be locked when the user dismissed the prompt).
  std::optional<StoreError> unlock(SecretService* secrets, GList* objects) {
    GAsyncResult* done = wait_for(cancellable_.get(), [&](GAsyncReadyCallback callback, gpointer data) {
      secret_service_unlock(secrets, objects, cancellable_.get(), callback, data);
    });
    if (!done) return cancelled();
    GError* error = nullptr;
    GList* unlocked = nullptr;
    secret_service_unlock_finish(secrets, done, &unlocked, &error);
    g_object_unref(done);
    g_list_free_full(unlocked, g_object_unref);
    if (error) return classify(error);
    return std::nullopt;
  }

  std::unique_ptr<GCancellable, GObjectUnref> cancellable_;
};

}  // namespace

const SecretSchema* vault_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "us.tamsor.desktop.Credential";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

std::unique_ptr<SecretStore> make_platform_secret_store() { return std::make_unique<LibsecretStore>(); }

}  // namespace ostrel::auth
