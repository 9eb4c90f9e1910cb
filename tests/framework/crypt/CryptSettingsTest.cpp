/*
 * Checks how the file key and RSA modulus are chosen: a well-formed environment value is used,
 * while a malformed or absent one gives way to the built-in value. Each test arranges the
 * environment before its first call to an accessor.
 */
#include "framework/crypt/CryptSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

bool isDecimal(const std::string& text)
{
    // `all_of` is true for an empty range, so emptiness is ruled out separately.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isPrintable(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Each case runs in its own process, so the settings are read for the first time after the
// environment below is in place.
TEST(CryptSettingsTest, BuiltInValuesAreWellFormed)
{
    unsetenv("VELMORA_FILE_KEY");
    unsetenv("VELMORA_RSA_MODULUS");
    EXPECT_EQ(crypt_settings::fileKey().size(), 32u);
    EXPECT_TRUE(isPrintable(crypt_settings::fileKey()));
    EXPECT_TRUE(isDecimal(crypt_settings::rsaModulus()));
}

TEST(CryptSettingsTest, WellFormedEnvironmentValuesWin)
{
    // Exactly 32 characters, ending in `~`, the last one `isPrintable` accepts.
    setenv("VELMORA_FILE_KEY", "0123456789abcdef0123456789ABCDE~", 1);
    setenv("VELMORA_RSA_MODULUS", "1234567", 1);
    EXPECT_EQ(crypt_settings::fileKey(), "0123456789abcdef0123456789ABCDE~");
    EXPECT_EQ(crypt_settings::rsaModulus(), "1234567");
}

TEST(CryptSettingsTest, MalformedEnvironmentValuesAreIgnored)
{
    // Nine characters instead of 32, and below a modulus containing letters.
    setenv("VELMORA_FILE_KEY", "too short", 1);
    setenv("VELMORA_RSA_MODULUS", "12ab", 1);
    EXPECT_EQ(crypt_settings::fileKey().size(), 32u);
    EXPECT_NE(crypt_settings::fileKey(), "too short");
    EXPECT_TRUE(isDecimal(crypt_settings::rsaModulus()));
}

} // namespace
