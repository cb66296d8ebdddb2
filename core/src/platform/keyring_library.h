#pragma once
// libsecret (and GLib's error type): tokens kept in the keyring. Opened by the first use of the
// keyring (see platform/optional_library.h).

#include <libsecret/secret.h>

#include "platform/optional_library.h"

// clang-format off
#define KORVEL_KEYRING_FUNCTIONS(X)                                                             \
    X(g_error_free) X(secret_password_clear_sync) X(secret_password_free)                       \
    X(secret_password_lookup_sync) X(secret_password_store_sync)
// clang-format on

namespace korvel::lazy {

struct KeyringFunctions {
    KORVEL_LIBRARY_TABLE(KORVEL_KEYRING_FUNCTIONS)
};

const OptionalLibrary<KeyringFunctions>& keyring();
// libsecret's functions, once `keyring()` has loaded (each null before).
inline const KeyringFunctions& secret() { return keyring().functions(); }

}  // namespace korvel::lazy
