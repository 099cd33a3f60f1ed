#pragma once

#include <optional>
#include <string>

namespace turnova {

// The desktop's keyring (the Secret Service, through libsecret), for what must never lie on
// disk in the clear. Items are the program's own, found by `key`. Kept apart from Qt: glib's
// headers and Qt's keywords do not mix.
std::optional<std::string> KeyringSecret(const std::string& key);
// Whether the keyring took the secret; false when the desktop has none or it refused.
bool StoreKeyringSecret(const std::string& key, const std::string& label,
                        const std::string& secret);
void ClearKeyringSecret(const std::string& key);

}  // namespace turnova
