/*
 * Assembles a pack in memory, record by record, and scrambles it only when `scrambled` or `save`
 * asks, so `plain` still shows the readable bytes. Whether a file key was given decides the layout
 * of each file record. `encryptPackEntry` stands alone and produces the text form in which keyed
 * packs store their contents.
 */
#include "support/PackWriter.h"

#include "support/DataScrambler.h"

#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

PackWriter::PackWriter(uint16_t header, std::string fileKey) : m_fileKey(std::move(fileKey))
{
    // The header goes low byte first: 0x0102 is stored as 02 01.
    m_bytes.push_back(static_cast<char>(header & 0xFF));
    m_bytes.push_back(static_cast<char>(header >> 8));
}

void PackWriter::name(uint8_t type, const std::string& name)
{
    // The length is stored in a single byte, so a longer name could not be represented.
    if (name.size() > 255)
        throw std::invalid_argument("pack record names hold at most 255 bytes");
    m_bytes.push_back(static_cast<char>(type));
    m_bytes.push_back(static_cast<char>(name.size()));
    m_bytes += name;
}

void PackWriter::u32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

PackWriter& PackWriter::folder(const std::string& folderName)
{
    name(1, folderName);
    return *this;
}

PackWriter& PackWriter::file(const std::string& fileName, const std::string& contents, uint32_t extraSize)
{
    name(0, fileName);
    // With a key, the stored size below is the length of the encrypted Base64 text, not of the
    // original contents. `extraSize` is written just as the caller gives it and is not checked
    // against either.
    const std::string stored = m_fileKey.empty() ? contents : encryptPackEntry(contents, m_fileKey);
    if (!m_fileKey.empty())
        u32(extraSize);
    u32(static_cast<uint32_t>(stored.size()));
    m_bytes += stored;
    return *this;
}

PackWriter& PackWriter::record(uint8_t type, const std::string& recordName)
{
    name(type, recordName);
    return *this;
}

PackWriter& PackWriter::raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}

std::string PackWriter::scrambled() const
{
    return scrambleDataFile(m_bytes);
}

void PackWriter::save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = scrambled();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through the write, so this one check covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string encryptPackEntry(const std::string& plaintext, const std::string& key)
{
    // OpenSSL gets only a pointer to the key and reads 32 bytes for AES-256, so a shorter string
    // would be read past its end.
    if (key.size() != 32)
        throw std::invalid_argument("the file key has 32 bytes");
    unsigned char iv[16];
    // A fresh IV each time makes two encryptions of the same contents differ, so tests cannot
    // compare the output byte for byte.
    if (RAND_bytes(iv, sizeof(iv)) != 1)
        throw std::runtime_error("RAND_bytes failed");

    std::string raw(reinterpret_cast<const char*>(iv), sizeof(iv));
    for (int shift = 0; shift < 32; shift += 8)
        raw.push_back(static_cast<char>((plaintext.size() >> shift) & 0xFF));
    raw.append(12, '\0');

    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    // PKCS#7 padding adds 1 to 16 bytes, so 16 spare bytes are enough: 5 bytes of plaintext give
    // 16 of ciphertext, 16 give 32.
    std::string cipher(plaintext.size() + 16, '\0');
    int length = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    // The null check comes first and the chain stops at the first failure. The final call writes
    // the padded last block right behind what the update produced.
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), iv) != 1 ||
        EVP_EncryptUpdate(context.get(), out, &length, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + length, &tail) != 1)
        throw std::runtime_error("AES-256-CBC encryption failed");
    cipher.resize(static_cast<std::size_t>(length + tail));
    raw += cipher;

    // Base64 turns each started group of 3 bytes into 4 characters, and `EVP_EncodeBlock` adds a
    // terminating zero, hence the extra byte. A 5-byte plaintext makes 32 + 16 = 48 raw bytes, so
    // the buffer holds 65 and the resize below leaves 64.
    std::string text(4 * ((raw.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}
