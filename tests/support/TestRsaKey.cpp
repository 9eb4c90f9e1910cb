/*
 * Loads a private key from a PEM file with OpenSSL and applies raw RSA to single blocks in either
 * direction. The constructor throws unless it gets a key, so the other methods can rely on having
 * one. Encryption and decryption both check the block's length and then share rawRsa(), which
 * reports an OpenSSL failure as an empty string instead of an exception.
 */
#include "support/TestRsaKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <stdexcept>

// Owns the key and keeps OpenSSL's types out of the header. EVP_PKEY_free accepts null, so
// destruction also works after a failed load.
struct TestRsaKey::Impl
{
    EVP_PKEY* key = nullptr;
    ~Impl() { EVP_PKEY_free(key); }
};

namespace {

/// Raw (unpadded) RSA through the EVP interface, one direction or the other.
std::string rawRsa(EVP_PKEY* key, const std::string& in, bool decrypt)
{
    using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
    CtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    if (!ctx)
        return {};
    const int init = decrypt ? EVP_PKEY_decrypt_init(ctx.get()) : EVP_PKEY_encrypt_init(ctx.get());
    // The padding can be set only after the init call has chosen the operation.
    if (init <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0)
        return {};
    std::string out(std::size_t(EVP_PKEY_get_size(key)), '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t size = out.size();
    const auto* input = reinterpret_cast<const unsigned char*>(in.data());
    auto* output = reinterpret_cast<unsigned char*>(out.data());
    const int done = decrypt ? EVP_PKEY_decrypt(ctx.get(), output, &size, input, in.size())
                             : EVP_PKEY_encrypt(ctx.get(), output, &size, input, in.size());
    if (done <= 0)
        return {};
    out.resize(size);
    return out;
}

} // namespace

TestRsaKey::TestRsaKey() : TestRsaKey(fixturePath()) {}

TestRsaKey::TestRsaKey(const std::string& pemPath) : m_impl(std::make_unique<Impl>())
{
    FILE* file = std::fopen(pemPath.c_str(), "r");
    if (file) {
        m_impl->key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
    }
    // Covers both a file that did not open and one without a readable private key.
    if (!m_impl->key)
        throw std::runtime_error("cannot read the RSA private key " + pemPath);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TestRsaKey::~TestRsaKey() = default;

std::string TestRsaKey::fixturePath()
{
    return VELMORA_TEST_FIXTURES "/crypt/protocol-test-key.pem";
}

int TestRsaKey::size() const
{
    return EVP_PKEY_get_size(m_impl->key);
}

std::string TestRsaKey::decimalModulus() const
{
    // Starting from null makes OpenSSL allocate the number, so it is freed below, as is the text
    // made from it.
    BIGNUM* n = nullptr;
    if (!EVP_PKEY_get_bn_param(m_impl->key, OSSL_PKEY_PARAM_RSA_N, &n))
        return {};
    char* text = BN_bn2dec(n);
    std::string modulus(text ? text : "");
    OPENSSL_free(text);
    BN_free(n);
    return modulus;
}

std::string TestRsaKey::encrypt(const std::string& block) const
{
    // Without padding the block must fill the modulus exactly: 128 bytes for a 1024-bit key.
    if (int(block.size()) != size())
        return {};
    return rawRsa(m_impl->key, block, false);
}

std::string TestRsaKey::decrypt(const std::string& block) const
{
    if (int(block.size()) != size())
        return {};
    return rawRsa(m_impl->key, block, true);
}
