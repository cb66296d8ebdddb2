#include "core/services/metadata/keychain_store.h"

#include <libsecret/secret.h>

#include "platform/keyring_library.h"
#include "services/metadata/metadata_text.h"

namespace korvel {

namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.korvelsync.KorvelSync.Token",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &kSchema;
}

// The reason of the last failed save of each thread: saves run on whichever thread signs in.
thread_local std::optional<std::string> lastSaveProblem;

void clearError(GError*& error) {
    if (error) lazy::secret().g_error_free(error);
    error = nullptr;
}

}  // namespace

bool KeychainStore::save(std::string_view value, std::string_view key) {
    lastSaveProblem.reset();
    if (!metadata_text::isValidUtf8(value)) return false;
    if (!lazy::keyring().load()) {
        lastSaveProblem = lazy::keyring().problem();
        return false;
    }
    const std::string text(value), account(key);
    const std::string label = service_ + " " + account;
    GError* error = nullptr;
    // Storing under the same attributes replaces the existing item's secret in place.
    const gboolean stored = lazy::secret().secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &error,
        "service", service_.c_str(), "account", account.c_str(), nullptr);
    if (stored == FALSE && error != nullptr && error->message != nullptr && error->message[0] != '\0')
        lastSaveProblem = error->message;
    clearError(error);
    return stored != FALSE;
}

std::optional<std::string> KeychainStore::saveProblem() const { return lastSaveProblem; }

std::optional<std::string> KeychainStore::read(std::string_view key) const {
    if (!lazy::keyring().load()) return std::nullopt;
    const std::string account(key);
    GError* error = nullptr;
    gchar* secret = lazy::secret().secret_password_lookup_sync(schema(), nullptr, &error, "service",
                                                               service_.c_str(), "account",
                                                               account.c_str(), nullptr);
    clearError(error);
    if (!secret) return std::nullopt;
    std::string text(secret);
    lazy::secret().secret_password_free(secret);
    if (!metadata_text::isValidUtf8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> KeychainStore::unavailable() const {
    if (!lazy::keyring().load()) return lazy::keyring().problem();
    GError* error = nullptr;
    gchar* secret = lazy::secret().secret_password_lookup_sync(
        schema(), nullptr, &error, "service", service_.c_str(), "account", "", nullptr);
    if (secret) lazy::secret().secret_password_free(secret);
    if (!error) return std::nullopt;
    std::string reason = error->message != nullptr && error->message[0] != '\0' ? error->message
                                                                                 : "the keyring did not answer";
    clearError(error);
    return reason;
}

void KeychainStore::remove(std::string_view key) {
    if (!lazy::keyring().load()) return;
    const std::string account(key);
    GError* error = nullptr;
    lazy::secret().secret_password_clear_sync(schema(), nullptr, &error, "service",
                                              service_.c_str(), "account", account.c_str(),
                                              nullptr);
    clearError(error);
}

}  // namespace korvel
