/*
 * Supplies the key that Crypt::decrypt uses and the modulus text behind the protocol key. Each
 * getter settles its value on the first call: an environment variable that passes its check wins,
 * otherwise the compiled-in value is used. Later changes to the environment have no effect.
 */
#include "framework/crypt/CryptSettings.h"

#include "framework/core/Logger.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#if !defined(VELMORA_FILE_KEY_HEX) || !defined(VELMORA_RSA_MODULUS_TEXT)
#error "the build passes VELMORA_FILE_KEY_HEX and VELMORA_RSA_MODULUS_TEXT to this file"
#endif

namespace {

constexpr std::size_t FileKeySize = 32;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Anything else is taken as 'A' to 'F' unchecked, so callers must pass hexadecimal digits
    // only.
    return c - 'A' + 10;
}

std::string builtInFileKey()
{
    constexpr std::string_view hex = VELMORA_FILE_KEY_HEX;
    static_assert(hex.size() == FileKeySize * 2, "VELMORA_FILE_KEY must be 32 characters");
    std::string key(FileKeySize, '\0');
    // High half first: "4a" gives 4 << 4 | 10 = 0x4A.
    for (std::size_t i = 0; i < FileKeySize; ++i)
        key[i] = char(hexValue(hex[2 * i]) << 4 | hexValue(hex[2 * i + 1]));
    return key;
}

bool isPrintableKey(std::string_view key)
{
    // The exact size matters because Crypt::decrypt passes the cipher a bare pointer, from which
    // AES-256 reads 32 bytes.
    return key.size() == FileKeySize &&
           std::all_of(key.begin(), key.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

bool isDecimal(std::string_view text)
{
    // all_of accepts an empty range, so empty text needs its own refusal.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

namespace crypt_settings {

const std::string& fileKey()
{
    // Initialised once even when several threads arrive together, as decrypt may run on any
    // thread.
    static const std::string key = [] {
        if (const char* overridden = std::getenv("VELMORA_FILE_KEY")) {
            if (isPrintableKey(overridden))
                return std::string(overridden);
            g_logger.warning("VELMORA_FILE_KEY is not 32 printable characters; using the built-in file key");
        }
        return builtInFileKey();
    }();
    return key;
}

const std::string& rsaModulus()
{
    static const std::string modulus = [] {
        if (const char* overridden = std::getenv("VELMORA_RSA_MODULUS")) {
            if (isDecimal(overridden))
                return std::string(overridden);
            g_logger.warning("VELMORA_RSA_MODULUS is not a decimal number; using the built-in modulus");
        }
        return std::string(VELMORA_RSA_MODULUS_TEXT);
    }();
    return modulus;
}

} // namespace crypt_settings
