/*
 * Checks the RSA signature in a recording's header against a public key given as a hexadecimal
 * modulus. verify hashes the signed leading records with SHA-256, builds a text from header fields
 * and that digest, and checks the signature over the text. A recording without a signature, or a
 * call without a key, is unverified; once both are there, a failure on the way, such as an
 * unreadable record or a key that does not parse, gives invalid.
 */
#include "client/recording/RecordingVerifier.h"

#include "client/recording/RecordingFile.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cctype>
#include <memory>

const char* const RecordingVerifier::kValid = "valid";
const char* const RecordingVerifier::kInvalid = "invalid";
const char* const RecordingVerifier::kUnverified = "unverified";

namespace {

constexpr int kMaxKeyBits = 2048;
constexpr unsigned kPublicExponent = 65537;

// The overload is picked by pointer type, so the early returns below release whatever was already
// created.
struct OpenSslFree
{
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
template <typename T> using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

void appendU16(std::string& out, std::size_t value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void appendU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((value >> shift) & 0xFF);
}

void appendString(std::string& out, const std::string& text)
{
    // The length keeps neighbouring fields apart: "ab" then "c" differs from "a" then "bc". Header
    // strings are at most 8191 bytes, so 16 bits hold it.
    appendU16(out, text.size());
    out += text;
}

/// The modulus from hexadecimal digits only (no sign, prefix or blanks), or null.
OpenSslPtr<BIGNUM> parseModulus(std::string_view hex)
{
    // 2048 bits are 512 digits; 64 more leave room for leading zeros, so up to 576 digits pass
    // here and the bit count below decides.
    if (hex.empty() || hex.size() > kMaxKeyBits / 4 + 64)
        return nullptr;
    // BN_hex2bn by itself would accept a leading minus and stop quietly at the first character
    // that is no digit.
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return nullptr;
    BIGNUM* raw = nullptr;
    const std::string text(hex);
    const int parsed = BN_hex2bn(&raw, text.c_str());
    OpenSslPtr<BIGNUM> n(raw);
    if (!n || parsed != int(text.size()) || BN_is_zero(n.get()) || BN_num_bits(n.get()) > kMaxKeyBits)
        return nullptr;
    return n;
}

OpenSslPtr<EVP_PKEY> makePublicKey(const BIGNUM* n)
{
    OpenSslPtr<BIGNUM> e(BN_new());
    OpenSslPtr<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
    // The builder refers to the pushed numbers until OSSL_PARAM_BLD_to_param runs, so n and e must
    // live at least that long.
    if (!e || !builder || !BN_set_word(e.get(), kPublicExponent) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    OpenSslPtr<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(builder.get()));
    OpenSslPtr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return OpenSslPtr<EVP_PKEY>(key);
}

} // namespace

std::string RecordingVerifier::verify(RecordingFile& file, std::string_view publicKeyHex, uint32_t* lastSignedTime)
{
    const RecordingHeader& header = file.header();
    if (header.signedPackets == 0 || header.signature.size() != RecordingFile::kSignatureSize)
        return kUnverified;
    if (publicKeyHex.empty())
        return kUnverified;

    // The caller's read position is put back after hashing. digestPackets turns read errors into
    // an empty result, so the restoring seek also runs after a damaged record.
    const uint32_t saved = file.tell();
    file.seek(file.firstRecordOffset());
    uint32_t lastTime = 0;
    const std::optional<Digest> digest = digestPackets(file, header.signedPackets, &lastTime);
    file.seek(saved);
    if (!digest)
        return kInvalid;
    // Stored before the signature is checked, so it is set even when the signature turns out
    // invalid; the earlier returns leave it untouched.
    if (lastSignedTime)
        *lastSignedTime = lastTime;
    return verifySignature(publicKeyHex, header.signature, signedText(header, *digest)) ? kValid : kInvalid;
}

std::optional<RecordingVerifier::Digest> RecordingVerifier::digestPackets(RecordingFile& file, uint32_t count,
                                                                          uint32_t* lastTime)
{
    OpenSslPtr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;

    try {
        for (uint32_t i = 0; i < count; ++i) {
            const RecordingRecord record = file.readRecord();
            // Each payload is hashed behind its size, low byte first, so record boundaries count:
            // a 300-byte payload is preceded by 2C 01.
            const unsigned char size[2] = {uint8_t(record.payload.size() & 0xFF), uint8_t(record.payload.size() >> 8)};
            if (EVP_DigestUpdate(ctx.get(), size, 2) != 1 ||
                EVP_DigestUpdate(ctx.get(), record.payload.data(), record.payload.size()) != 1)
                return std::nullopt;
            if (lastTime)
                *lastTime = record.time;
        }
    } catch (const std::exception&) {
        // A signed count above the number of records also ends here, because readRecord throws at
        // the end of the file.
        return std::nullopt;
    }
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    return digest;
}

std::string RecordingVerifier::signedText(const RecordingHeader& header, const Digest& packetDigest)
{
    // The signature only matches if the signer built the same bytes in the same order. The label
    // and the three extra numbers both depend on format 4, so the two conditions must change
    // together.
    std::string text(header.format >= 4 ? "velmora-recording-2" : "velmora-recording-1");
    // Appended separately, since building a string from a literal leaves out its terminator.
    text += '\0';
    appendU32(text, header.version);
    appendString(text, header.datHash);
    appendString(text, header.sprHash);
    appendString(text, header.binHash);
    appendString(text, header.modHash);
    appendString(text, header.name);
    if (header.format >= 4) {
        appendU32(text, header.valueA);
        appendU32(text, header.valueB);
        appendU32(text, header.loginTime);
    }
    appendU32(text, header.signedPackets);
    text.append(reinterpret_cast<const char*>(packetDigest.data()), packetDigest.size());
    return text;
}

bool RecordingVerifier::verifySignature(std::string_view publicKeyHex, std::string_view signature,
                                        std::string_view text)
{
    if (signature.size() != RecordingFile::kSignatureSize)
        return false;
    const OpenSslPtr<BIGNUM> n = parseModulus(publicKeyHex);
    if (!n)
        return false;
    const OpenSslPtr<EVP_PKEY> key = makePublicKey(n.get());
    OpenSslPtr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL may report errors as negative values, which would convert to
    // true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
}
