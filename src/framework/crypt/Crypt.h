#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The client's cryptographic and encoding functions (`g_crypt`). Every function takes and returns
/// byte strings; none keeps state besides the cipher and the protocol key, looked up once per process.
/// The digests, Base64, CRC-32, XXH3 and decrypt may run on any thread; the RSA functions belong to
/// the main thread.
class Crypt
{
public:
    /// Decrypts an entry of the modules pack: Base64 of a 32-byte header (IV, length hint, reserved)
    /// followed by AES-256-CBC ciphertext under the file key. With `padding` false (what the packs
    /// use) the whole blocks come back and a trailing pad length k (1 <= k <= size, read as a signed
    /// byte) is cut off; with `padding` true OpenSSL checks and removes the PKCS#7 padding itself.
    /// Returns an empty string on any failure; it never logs.
    std::string decrypt(std::string_view encrypted, bool padding = false) const;

    /// RFC 4648 Base64 with "=" padding and no line breaks.
    std::string base64Encode(std::string_view bytes) const;
    /// Decodes up to the first byte outside the alphabet ("=", white space or anything else ends it);
    /// a trailing group of 2 or 3 characters gives 1 or 2 bytes, a single one nothing.
    std::string base64Decode(std::string_view text) const;

    /// zlib's CRC-32 in hexadecimal without leading zeros ("0" for empty input).
    std::string crc32(std::string_view bytes, bool upperCase = false) const;

    /// Hexadecimal digests, two digits per byte.
    std::string md5Encode(std::string_view bytes, bool upperCase = false) const;
    std::string sha1Encode(std::string_view bytes, bool upperCase = false) const;
    std::string sha256Encode(std::string_view bytes, bool upperCase = false) const;
    std::string sha512Encode(std::string_view bytes, bool upperCase = false) const;
    /// The 32 raw bytes of the SHA-256 digest.
    std::string sha256Digest(std::string_view bytes) const;

    /// XXH3-128 (default seed and secret) as 32 hexadecimal digits, high 64 bits first.
    std::string xxh3Hash(std::string_view bytes, bool upperCase = false) const;

    /// Size of the protocol modulus in bytes, 0 when there is none.
    int rsaGetSize();
    /// Raw RSA with the protocol key: buffer = buffer^65537 mod n, big-endian, in place. The caller
    /// supplies the padding. False (buffer untouched) when size != rsaGetSize() or buffer >= n.
    bool rsaEncrypt(uint8_t* buffer, std::size_t size);
    /// RSASSA-PKCS1-v1_5 / SHA-256 verification for moduli of at most 2048 bits and 256-byte
    /// signatures. `modulus` is decimal text; `digest` the 32 raw bytes of the signed data's SHA-256.
    bool rsaVerifySignature(std::string_view modulus, std::string_view signature, std::string_view digest);
};

extern Crypt g_crypt;
