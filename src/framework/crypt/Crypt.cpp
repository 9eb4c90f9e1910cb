#include "framework/crypt/Crypt.h"

#include "framework/crypt/CryptSettings.h"
#include "framework/util/string.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <xxhash.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

Crypt g_crypt;

namespace {

// ---- OpenSSL objects fetched once and kept for the life of the process ----

/// Fetched algorithms are kept for the process: they stay reachable from this static, so the leak
/// checker does not count them, and freeing them at exit could come after OpenSSL's own clean-up.
const EVP_CIPHER* aes256Cbc()
{
    static const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

const EVP_MD* fetchedDigest(const char* name)
{
    // One fetch per algorithm; an explicit fetch saves OpenSSL's per-call lookup on short inputs.
    return EVP_MD_fetch(nullptr, name, nullptr);
}

struct BnDeleter
{
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct BnCtxDeleter
{
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxDeleter>;

/// Parses a whole decimal text; anything else (sign, blanks, trailing bytes) is refused.
BnPtr parseDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 4096)
        return nullptr;
    for (char c : text)
        if (c < '0' || c > '9')
            return nullptr;
    const std::string terminated(text);
    BIGNUM* bn = nullptr;
    if (BN_dec2bn(&bn, terminated.c_str()) != int(terminated.size())) {
        BN_free(bn);
        return nullptr;
    }
    return BnPtr(bn);
}

/// The protocol key, parsed on first use; null members when the setting cannot be parsed.
struct ProtocolKey
{
    BnPtr modulus;
    BnPtr exponent;
};

const ProtocolKey& protocolKey()
{
    static const ProtocolKey key{parseDecimal(crypt_settings::rsaModulus()), parseDecimal("65537")};
    return key;
}

// ---- hexadecimal text ----

std::string toHex(const unsigned char* bytes, std::size_t size, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string digestHex(const EVP_MD* md, std::string_view bytes, bool upperCase)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!md || !EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr))
        return {};
    return toHex(digest, size, upperCase);
}

// ---- Base64 ----

/// Four decoding tables, one per position in a group of four characters: each holds the character's
/// six bits already shifted to where they land in the three output bytes, read as a little-endian
/// word. OR-ing the four entries decodes a group; a character outside the alphabet sets bit 24.
struct Base64Tables
{
    static constexpr uint32_t Invalid = 0x01000000;
    std::array<std::array<uint32_t, 256>, 4> position;
};

constexpr Base64Tables makeBase64Tables()
{
    Base64Tables tables{};
    for (auto& table : tables.position)
        for (auto& value : table)
            value = Base64Tables::Invalid;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint32_t v = 0; v < alphabet.size(); ++v) {
        const auto c = uint8_t(alphabet[v]);
        tables.position[0][c] = v << 2;
        tables.position[1][c] = v >> 4 | (v & 0x0F) << 12;
        tables.position[2][c] = (v >> 2) << 8 | (v & 0x03) << 22;
        tables.position[3][c] = v << 16;
    }
    return tables;
}

constexpr Base64Tables Base64 = makeBase64Tables();

/// Writes the three bytes of a decoded group; on little-endian machines as one word, whose fourth
/// byte the next group (or the slack at the end of the buffer) overwrites.
inline void storeGroup(uint8_t* out, uint32_t group)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &group, 4);
    } else {
        out[0] = uint8_t(group);
        out[1] = uint8_t(group >> 8);
        out[2] = uint8_t(group >> 16);
    }
}

} // namespace

std::string Crypt::decrypt(std::string_view encrypted, bool padding) const
{
    constexpr std::size_t HeaderSize = 32;
    constexpr std::size_t IvSize = 16;
    constexpr std::size_t BlockSize = 16;

    if (encrypted.empty())
        return {};
    const std::string decoded = base64Decode(encrypted);
    if (decoded.size() < HeaderSize)
        return {};
    const EVP_CIPHER* cipher = aes256Cbc();
    if (!cipher)
        return {};

    const auto* iv = reinterpret_cast<const unsigned char*>(decoded.data());
    const auto* ciphertext = reinterpret_cast<const unsigned char*>(decoded.data() + HeaderSize);
    const std::size_t ciphertextSize = decoded.size() - HeaderSize;
    if (ciphertextSize > std::size_t(INT_MAX - int(BlockSize)))
        return {};
    static_assert(IvSize <= HeaderSize);

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return {};
    const std::string& key = crypt_settings::fileKey();
    if (!EVP_DecryptInit_ex2(ctx.get(), cipher, reinterpret_cast<const unsigned char*>(key.data()), iv, nullptr))
        return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);

    // The header's length field is only a hint and comes from the file: the ciphertext itself bounds
    // the plaintext, so the buffer is sized from it and never reallocated.
    std::string plain(ciphertextSize + BlockSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    if (ciphertextSize > 0 && !EVP_DecryptUpdate(ctx.get(), out, &written, ciphertext, int(ciphertextSize)))
        return {};
    int finished = 0;
    if (!EVP_DecryptFinal_ex(ctx.get(), out + written, &finished))
        return {};
    plain.resize(std::size_t(written) + std::size_t(finished));

    // Callers decrypt with the library's padding check off, so the pad length in the last byte is
    // removed here, only when it is plausible. With the check on the library has removed it already.
    if (!padding && !plain.empty()) {
        const int pad = int(static_cast<signed char>(plain.back()));
        if (pad >= 1 && std::size_t(pad) <= plain.size())
            plain.resize(plain.size() - std::size_t(pad));
    }
    return plain;
}

std::string Crypt::base64Encode(std::string_view bytes) const
{
    // EVP_EncodeBlock takes an int length: long inputs go through in whole groups of three bytes.
    constexpr std::size_t Chunk = 3 * (std::size_t(1) << 28);
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    std::size_t textSize = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += Chunk) {
        const std::size_t size = std::min(Chunk, bytes.size() - offset);
        textSize +=
            std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + textSize),
                                        reinterpret_cast<const unsigned char*>(bytes.data() + offset), int(size)));
    }
    text.resize(textSize);
    return text;
}

std::string Crypt::base64Decode(std::string_view text) const
{
    const auto& [t0, t1, t2, t3] = Base64.position;
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t size = text.size();
    // Room for one more whole group than the text can hold, as slack for the four-byte stores.
    std::string bytes(size / 4 * 3 + 4, '\0');
    auto* const begin = reinterpret_cast<uint8_t*>(bytes.data());
    uint8_t* out = begin;

    // Whole groups while all four characters belong to the alphabet.
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        const uint32_t group = t0[in[i]] | t1[in[i + 1]] | t2[in[i + 2]] | t3[in[i + 3]];
        if (group >= Base64Tables::Invalid)
            break;
        storeGroup(out, group);
        out += 3;
    }

    // The rest: up to three characters before the first one outside the alphabet (or the end),
    // padded with characters of value 0; n characters give n - 1 bytes.
    uint32_t group = 0;
    int count = 0;
    for (; i < size && count < 4; ++i) {
        const uint32_t value = Base64.position[count][in[i]];
        if (value >= Base64Tables::Invalid)
            break;
        group |= value;
        ++count;
    }
    if (count > 1) {
        storeGroup(out, group);
        out += count - 1;
    }

    bytes.resize(std::size_t(out - begin));
    return bytes;
}

std::string Crypt::crc32(std::string_view bytes, bool upperCase) const
{
    const uLong crc = crc32_z(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    std::string text = stdext::dec_to_hex(uint64_t(crc));
    if (upperCase)
        stdext::toupper(text);
    return text;
}

std::string Crypt::md5Encode(std::string_view bytes, bool upperCase) const
{
    static const EVP_MD* md = fetchedDigest("MD5");
    return digestHex(md, bytes, upperCase);
}

std::string Crypt::sha1Encode(std::string_view bytes, bool upperCase) const
{
    static const EVP_MD* md = fetchedDigest("SHA1");
    return digestHex(md, bytes, upperCase);
}

std::string Crypt::sha256Encode(std::string_view bytes, bool upperCase) const
{
    static const EVP_MD* md = fetchedDigest("SHA256");
    return digestHex(md, bytes, upperCase);
}

std::string Crypt::sha512Encode(std::string_view bytes, bool upperCase) const
{
    static const EVP_MD* md = fetchedDigest("SHA512");
    return digestHex(md, bytes, upperCase);
}

std::string Crypt::sha256Digest(std::string_view bytes) const
{
    static const EVP_MD* md = fetchedDigest("SHA256");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!md || !EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr))
        return {};
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string Crypt::xxh3Hash(std::string_view bytes, bool upperCase) const
{
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    unsigned char raw[16];
    for (int i = 0; i < 8; ++i) {
        raw[i] = uint8_t(hash.high64 >> (56 - 8 * i));
        raw[8 + i] = uint8_t(hash.low64 >> (56 - 8 * i));
    }
    return toHex(raw, sizeof(raw), upperCase);
}

int Crypt::rsaGetSize()
{
    const ProtocolKey& key = protocolKey();
    return key.modulus ? BN_num_bytes(key.modulus.get()) : 0;
}

bool Crypt::rsaEncrypt(uint8_t* buffer, std::size_t size)
{
    const ProtocolKey& key = protocolKey();
    if (!buffer || !key.modulus || !key.exponent || size != std::size_t(rsaGetSize()))
        return false;

    const BnCtxPtr ctx(BN_CTX_new());
    const BnPtr message(BN_bin2bn(buffer, int(size), nullptr));
    const BnPtr result(BN_new());
    if (!ctx || !message || !result || BN_cmp(message.get(), key.modulus.get()) >= 0)
        return false;
    if (!BN_mod_exp(result.get(), message.get(), key.exponent.get(), key.modulus.get(), ctx.get()))
        return false;

    // Written to the side first so that a failure leaves the caller's buffer as it was.
    std::vector<uint8_t> encrypted(size);
    if (BN_bn2binpad(result.get(), encrypted.data(), int(size)) != int(size))
        return false;
    std::memcpy(buffer, encrypted.data(), size);
    return true;
}

bool Crypt::rsaVerifySignature(std::string_view modulus, std::string_view signature, std::string_view digest)
{
    constexpr std::size_t BlockSize = 256;
    constexpr int MaxBits = 2048;
    // DigestInfo of SHA-256 (RFC 8017, section 9.2, note 1).
    constexpr unsigned char Sha256Prefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                              0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    constexpr std::size_t DigestSize = 32;
    static_assert(2 + 202 + 1 + sizeof(Sha256Prefix) + DigestSize == BlockSize);

    if (modulus.empty() || signature.size() != BlockSize || digest.size() != DigestSize)
        return false;

    unsigned char expected[BlockSize];
    expected[0] = 0x00;
    expected[1] = 0x01;
    std::memset(expected + 2, 0xFF, 202);
    expected[204] = 0x00;
    std::memcpy(expected + 205, Sha256Prefix, sizeof(Sha256Prefix));
    std::memcpy(expected + 205 + sizeof(Sha256Prefix), digest.data(), DigestSize);

    const BnPtr n = parseDecimal(modulus);
    const ProtocolKey& key = protocolKey();
    if (!n || !key.exponent || BN_num_bits(n.get()) > MaxBits || BN_is_zero(n.get()))
        return false;

    const BnCtxPtr ctx(BN_CTX_new());
    const BnPtr s(BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data()), int(BlockSize), nullptr));
    const BnPtr m(BN_new());
    if (!ctx || !s || !m || BN_cmp(s.get(), n.get()) >= 0)
        return false;
    if (!BN_mod_exp(m.get(), s.get(), key.exponent.get(), n.get(), ctx.get()) || BN_num_bits(m.get()) > MaxBits)
        return false;

    unsigned char recovered[BlockSize];
    if (BN_bn2binpad(m.get(), recovered, int(BlockSize)) != int(BlockSize))
        return false;
    return CRYPTO_memcmp(recovered, expected, BlockSize) == 0;
}
