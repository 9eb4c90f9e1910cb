/*
 * Builds recordings from plain fields, and makes the signature that belongs to them with OpenSSL.
 * To get a signed recording, a test fills in the fields and records, passes signedText() to a
 * TestSigningKey and stores the result in signature before calling bytes(). The signature is not
 * part of the signed text, so storing it does not change what was signed.
 */
#include "support/RecordingFileWriter.h"

#include "support/LittleEndian.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <stdexcept>

std::string TestRecording::header() const
{
    std::string out;
    le::u32(out, format);
    le::u32(out, version);
    le::u32(out, seconds);
    le::u32(out, packets);
    le::text(out, name);
    // Each format keeps the fields of the earlier ones and adds its own at the end: format 3
    // writes this block and the next, but not the last.
    if (format >= 2) {
        for (const std::string* text : {&commit, &datHash, &sprHash, &binHash, &modHash})
            le::text(out, *text);
    }
    if (format >= 3) {
        le::u32(out, signedPackets);
        le::text(out, signature);
    }
    if (format >= 4) {
        le::u32(out, valueA);
        le::u32(out, valueB);
        le::u32(out, loginTime);
    }
    return out;
}

std::string TestRecording::bytes() const
{
    std::string out = header();
    for (const Record& record : records) {
        le::u32(out, record.time);
        le::u16(out, record.sizeField.value_or(uint16_t(record.payload.size())));
        out += record.payload;
    }
    return out;
}

std::string TestRecording::signedText() const
{
    std::string sized;
    // Stops at the shorter of the two, so signedPackets may exceed the records; the text below
    // still states the number as set.
    for (uint32_t i = 0; i < signedPackets && i < records.size(); ++i) {
        // Hashes the payload's true length, even where the record's sizeField makes bytes() write
        // another.
        le::u16(sized, uint16_t(records[i].payload.size()));
        sized += records[i].payload;
    }
    unsigned char digest[32];
    unsigned int digestLength = 0;
    if (EVP_Digest(sized.data(), sized.size(), digest, &digestLength, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("could not hash the records");

    std::string text = format >= 4 ? "velmora-recording-2" : "velmora-recording-1";
    // Pushed separately because assigning the literal stops before its terminating zero, and the
    // signed text includes one.
    text.push_back('\0');
    le::u32(text, version);
    for (const std::string* field : {&datHash, &sprHash, &binHash, &modHash, &name})
        le::text(text, *field);
    if (format >= 4) {
        le::u32(text, valueA);
        le::u32(text, valueB);
        le::u32(text, loginTime);
    }
    le::u32(text, signedPackets);
    // The digest goes in as 32 bare bytes, without the length that le::text would handle.
    text.append(reinterpret_cast<const char*>(digest), sizeof digest);
    return text;
}

struct TestSigningKey::Impl
{
    EVP_PKEY* key = nullptr;
};

TestSigningKey::TestSigningKey() : m_impl(std::make_unique<Impl>())
{
    m_impl->key = EVP_RSA_gen(2048);
    if (!m_impl->key)
        throw std::runtime_error("could not make an RSA key");
}

TestSigningKey::~TestSigningKey()
{
    // Defined here, where Impl is complete, as the unique_ptr needs. Impl does not free the key
    // itself.
    EVP_PKEY_free(m_impl->key);
}

std::string TestSigningKey::modulusHex() const
{
    BIGNUM* n = nullptr;
    // With n null, OpenSSL allocates the number, so it is freed here; the hex string is OpenSSL's
    // too and needs OPENSSL_free.
    if (!EVP_PKEY_get_bn_param(m_impl->key, OSSL_PKEY_PARAM_RSA_N, &n))
        throw std::runtime_error("the key has no modulus");
    char* hex = BN_bn2hex(n);
    std::string text(hex);
    OPENSSL_free(hex);
    BN_free(n);
    return text;
}

std::string TestSigningKey::sign(const std::string& text) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // 2048 bits / 8 = 256 bytes, the signature size of this key.
    std::string signature(256, '\0');
    size_t length = signature.size();
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_impl->key) == 1 &&
                    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                   reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
    // Freed before the check so that the throw does not leak it; a null context is accepted.
    EVP_MD_CTX_free(ctx);
    if (!ok || length != 256)
        throw std::runtime_error("could not sign");
    return signature;
}
