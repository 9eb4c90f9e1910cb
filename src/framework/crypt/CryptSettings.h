#pragma once

#include <string>

// The two build settings of Crypt, each read once per process. The environment variable of the same
// name wins over the built-in value when it is well-formed. Neither value is ever logged.
namespace crypt_settings {

/// The 32 bytes of the AES-256 key of the modules pack (VELMORA_FILE_KEY).
const std::string& fileKey();
/// The game server's public RSA modulus as decimal text (VELMORA_RSA_MODULUS).
const std::string& rsaModulus();

} // namespace crypt_settings
