#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

/// The game connection's frame, written from the server's side and apart from the client's own
/// encoder, so that the two cannot share a mistake: u16 length, an optional Adler-32 of what follows
/// it, and an optional XTEA body holding u16 inner length, the payload and zero padding to 8 bytes.
class GameFrameCodec
{
public:
    using XteaKey = std::array<uint32_t, 4>;

    void enableChecksum() { m_checksum = true; }
    void enableXtea(const XteaKey& key)
    {
        m_key = key;
        m_xtea = true;
    }
    bool checksumEnabled() const { return m_checksum; }
    bool xteaEnabled() const { return m_xtea; }

    /// The whole frame, length prefix included, for a payload of at most 65,535 bytes.
    std::string seal(const std::string& payload) const;
    /// The payload of one frame's body (the bytes after the u16 length); nullopt with `error` set when
    /// the checksum, the block size or the inner length is wrong.
    std::optional<std::string> open(const std::string& body, std::string* error = nullptr) const;

    /// One block of two little-endian words, enciphered or deciphered in place with 32 cycles.
    static void encipherBlock(uint8_t* block, const XteaKey& key);
    static void decipherBlock(uint8_t* block, const XteaKey& key);
    /// zlib's Adler-32 of the bytes.
    static uint32_t adler32(const std::string& bytes, std::size_t from = 0);

private:
    bool m_checksum = false;
    bool m_xtea = false;
    XteaKey m_key{};
};
