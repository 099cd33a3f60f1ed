/*
 * Stores, looks up and clears secrets through libsecret's blocking calls. All three functions use
 * the same schema and the attribute "key", which is how an item stored in one run is found in
 * another. Errors are freed and reduced to a missing value or false.
 */
#include "platform/desktop_keyring.h"

#include <libsecret/secret.h>

namespace turnova {

namespace {

// Changing the schema's name or its attribute would leave items stored earlier out of reach. The
// entry with a null name ends the attribute list.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.sorvelo.Turnova",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Whether a call went through; its error, if any, is let go.
bool Succeeded(GError* error) {
  if (error == nullptr) return true;
  g_error_free(error);
  return false;
}

}  // namespace

std::optional<std::string> KeyringSecret(const std::string& key) {
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
  // A null secret without an error means that nothing is stored under the key.
  if (!Succeeded(error) || secret == nullptr) return std::nullopt;
  // Copied before libsecret's own buffer is released with its matching free function.
  std::string value(secret);
  secret_password_free(secret);
  return value;
}

bool StoreKeyringSecret(const std::string& key, const std::string& label,
                        const std::string& secret) {
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                 nullptr, &error, "key", key.c_str(), nullptr);
  return Succeeded(error) && stored;
}

void ClearKeyringSecret(const std::string& key) {
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
  // Called only to free the error; the caller is not told of a failure.
  Succeeded(error);
}

}  // namespace turnova
