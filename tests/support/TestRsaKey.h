#pragma once

#include <memory>
#include <string>

/// The game server's test key pair (tests/fixtures/crypt/protocol-test-key.pem), whose public modulus is
/// the default of the client's VELMORA_RSA_MODULUS setting. Raw RSA without padding, as the login
/// packet uses it.
class TestRsaKey
{
public:
    /// Loads the fixture key; throws std::runtime_error when it cannot be read.
    TestRsaKey();
    explicit TestRsaKey(const std::string& pemPath);
    ~TestRsaKey();
    TestRsaKey(const TestRsaKey&) = delete;
    TestRsaKey& operator=(const TestRsaKey&) = delete;

    static std::string fixturePath();

    /// The key size in bytes (128 for the fixture).
    int size() const;
    /// The modulus in decimal, the form the client's setting takes.
    std::string decimalModulus() const;
    /// block^e mod n for a block of exactly `size()` bytes below the modulus; empty when refused.
    std::string encrypt(const std::string& block) const;
    /// block^d mod n; empty when the block is not `size()` bytes or not below the modulus.
    std::string decrypt(const std::string& block) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
