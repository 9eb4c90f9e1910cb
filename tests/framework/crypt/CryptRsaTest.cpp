/*
 * Exercises the RSA half of `g_crypt` against OpenSSL, so that the expected results never come
 * from the code under test. One path encrypts a 128-byte block in place under the protocol modulus
 * and opens it with the matching private key from the fixtures. The other has the openssl program
 * sign some data and checks the signature against the modulus and digest handed to each call. The
 * protocol modulus comes from an environment setting, so a test that encrypts has to install its
 * key before its first call into `g_crypt`.
 */
#include "framework/crypt/Crypt.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

const std::string fixtures = VELMORA_CRYPT_FIXTURES;

PKeyPtr loadPrivateKey(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    // A missing fixture gives an empty pointer, as does a file PEM cannot parse; callers have to
    // test the result before using it.
    if (!file)
        return PKeyPtr(nullptr, EVP_PKEY_free);
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return PKeyPtr(key, EVP_PKEY_free);
}

std::string decimalModulus(const EVP_PKEY* key)
{
    // Starting from null makes OpenSSL allocate the number, which this function then owns and
    // frees. The decimal text is a second OpenSSL allocation, so it is copied into the string
    // before `OPENSSL_free`.
    BIGNUM* n = nullptr;
    if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n))
        return {};
    char* text = BN_bn2dec(n);
    std::string modulus(text);
    OPENSSL_free(text);
    BN_free(n);
    return modulus;
}

/// Makes the test's own key pair the protocol key; must run before Crypt first reads the setting.
PKeyPtr useProtocolTestKey()
{
    PKeyPtr key = loadPrivateKey(fixtures + "/protocol-test-key.pem");
    EXPECT_TRUE(key);
    // A key that failed to load leaves the environment untouched; the null result then stops the
    // calling test at its own ASSERT.
    if (key)
        setenv("VELMORA_RSA_MODULUS", decimalModulus(key.get()).c_str(), 1);
    return key;
}

std::vector<uint8_t> rawPrivateDecrypt(EVP_PKEY* key, const std::vector<uint8_t>& cipher)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    std::vector<uint8_t> plain(cipher.size());
    // In and out: it enters as the room in `plain` and returns as the number of bytes written, to
    // which the result is trimmed.
    std::size_t size = plain.size();
    // Without padding the result has the full length of the modulus, leading zeros included, so
    // even a block whose first byte is 0 can be compared byte for byte.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0 ||
        EVP_PKEY_decrypt(ctx.get(), plain.data(), &size, cipher.data(), cipher.size()) <= 0)
        return {};
    plain.resize(size);
    return plain;
}

TEST(CryptRsaTest, EncryptionOpensWithTheMatchingPrivateKey)
{
    const PKeyPtr key = useProtocolTestKey();
    ASSERT_TRUE(key);
    ASSERT_EQ(g_crypt.rsaGetSize(), 128);

    // A fixed seed gives the same four blocks on each run.
    std::mt19937 generator(7);
    for (int round = 0; round < 4; ++round) {
        std::vector<uint8_t> block(128);
        for (uint8_t& byte : block)
            byte = uint8_t(generator());
        block[0] = uint8_t(round); // below the modulus, whose top bits are set
        std::vector<uint8_t> buffer = block;
        ASSERT_TRUE(g_crypt.rsaEncrypt(buffer.data(), buffer.size()));
        EXPECT_NE(buffer, block);
        EXPECT_EQ(rawPrivateDecrypt(key.get(), buffer), block);
    }
}

TEST(CryptRsaTest, EncryptionRefusesWrongSizesAndValuesNotBelowTheModulus)
{
    ASSERT_TRUE(useProtocolTestKey());
    // An empty buffer and one byte to either side of the 128 that fit; a refusal has to leave the
    // buffer as it was.
    for (std::size_t size : {0u, 127u, 129u}) {
        std::vector<uint8_t> buffer(size, 0x11);
        const std::vector<uint8_t> before = buffer;
        EXPECT_FALSE(g_crypt.rsaEncrypt(buffer.data(), buffer.size())) << size;
        EXPECT_EQ(buffer, before);
    }
    // As a number this is 2^1024 - 1, which no 1024-bit modulus exceeds, so the size is right and
    // only the value is refused.
    std::vector<uint8_t> tooLarge(128, 0xFF);
    EXPECT_FALSE(g_crypt.rsaEncrypt(tooLarge.data(), tooLarge.size()));
    EXPECT_EQ(tooLarge, std::vector<uint8_t>(128, 0xFF));
    EXPECT_FALSE(g_crypt.rsaEncrypt(nullptr, 128));
}

/// A signature of `data` made by `openssl dgst -sha256 -sign` with the 2048-bit test key.
std::string opensslSign(const std::string& data)
{
    TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which writes the data out
    // before the child process opens the file.
    std::ofstream(dir.path() / "data", std::ios::binary) << data;
    ChildProcess openssl(VELMORA_OPENSSL_PROGRAM,
                         {"dgst", "-sha256", "-sign", fixtures + "/signing-test-key.pem", "-out", "sig", "data"},
                         dir.path());
    // ADD_FAILURE records the error but does not return, so the caller may receive an empty
    // signature.
    if (openssl.waitForExit(std::chrono::seconds(30)) != 0)
        ADD_FAILURE() << "openssl dgst failed: " << openssl.errors();
    std::ifstream in(dir.path() / "sig", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CryptRsaTest, VerifiesSignaturesOfTheOpensslProgram)
{
    const PKeyPtr key = loadPrivateKey(fixtures + "/signing-test-key.pem");
    ASSERT_TRUE(key);
    const std::string modulus = decimalModulus(key.get());
    const std::string data = "recorded game session";
    const std::string signature = opensslSign(data);
    ASSERT_EQ(signature.size(), 256u);
    const std::string digest = g_crypt.sha256Digest(data);

    EXPECT_TRUE(g_crypt.rsaVerifySignature(modulus, signature, digest));

    // One flipped bit in the first, second, a middle and the last byte: each must be enough to
    // spoil the signature.
    for (std::size_t at : {0u, 1u, 128u, 255u}) {
        std::string changed = signature;
        changed[at] = char(changed[at] ^ 0x01);
        EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, changed, digest)) << at;
    }
    std::string otherDigest = digest;
    otherDigest[31] = char(otherDigest[31] ^ 0x80);
    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, signature, otherDigest));
    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, signature, g_crypt.sha256Digest("other data")));
}

TEST(CryptRsaTest, VerificationRefusesMalformedInput)
{
    const PKeyPtr key = loadPrivateKey(fixtures + "/signing-test-key.pem");
    ASSERT_TRUE(key);
    const std::string modulus = decimalModulus(key.get());
    const std::string signature = opensslSign("data");
    const std::string digest = g_crypt.sha256Digest("data");
    // The unaltered triple has to pass first; each refusal below then comes from the one argument
    // that was changed.
    ASSERT_TRUE(g_crypt.rsaVerifySignature(modulus, signature, digest));

    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, signature.substr(1), digest));
    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, signature + '\0', digest));
    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, std::string(256, '\xff'), digest)); // not below n
    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus, signature, digest.substr(1)));
    // From here the modulus is the malformed argument: empty, not all digits, negative, too long,
    // zero. Appending a digit multiplies it by ten, which takes a 2048-bit number to at least 2051
    // bits.
    EXPECT_FALSE(g_crypt.rsaVerifySignature("", signature, digest));
    EXPECT_FALSE(g_crypt.rsaVerifySignature("12x4", signature, digest));
    EXPECT_FALSE(g_crypt.rsaVerifySignature("-" + modulus, signature, digest));
    EXPECT_FALSE(g_crypt.rsaVerifySignature(modulus + "0", signature, digest)); // more than 2048 bits
    EXPECT_FALSE(g_crypt.rsaVerifySignature("0", signature, digest));
}

} // namespace
