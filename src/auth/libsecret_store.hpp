#pragma once
// The Secret Service backend of SecretStore. The only place that includes libsecret.
#include <libsecret/secret.h>

namespace ostrel::auth {

// Attributes "service" and "user" hold the entry's two names. The schema name is not matched,
// so an entry that another tool wrote with the same two attributes is found too.
const SecretSchema* vault_schema();

}  // namespace ostrel::auth
