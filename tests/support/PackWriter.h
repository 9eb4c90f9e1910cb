#pragma once

#include <cstdint>
#include <string>

/// Writes the client's packs: a 16-bit header, then folder, file and other records, scrambled as a
/// whole. The modules form has two size fields per file and stores each file encrypted with
/// `encryptPackEntry`; the data form stores files as they are.
class PackWriter
{
public:
    /// `fileKey` (32 bytes) makes the modules form: two sizes, encrypted contents.
    explicit PackWriter(uint16_t header = 0x0102, std::string fileKey = {});

    PackWriter& folder(const std::string& name);
    PackWriter& file(const std::string& name, const std::string& contents, uint32_t extraSize = 0);
    /// A record of another type: its name and nothing else.
    PackWriter& record(uint8_t type, const std::string& name);
    /// Bytes as they stand, for damaged packs.
    PackWriter& raw(const std::string& bytes);

    /// The pack before scrambling.
    const std::string& plain() const { return m_bytes; }
    /// The pack as it is shipped.
    std::string scrambled() const;
    void save(const std::string& path) const;

private:
    void name(uint8_t type, const std::string& name);
    void u32(uint32_t value);

    std::string m_bytes;
    std::string m_fileKey;
};

/// An encrypted entry of the modules pack: Base64 of IV (16), plaintext length (LE32), 12 reserved
/// bytes and the AES-256-CBC ciphertext with PKCS#7 padding. Written with OpenSSL directly.
std::string encryptPackEntry(const std::string& plaintext, const std::string& key);
