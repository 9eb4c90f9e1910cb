/*
 * Seals and opens frames of the game connection, with checksum and XTEA switched on separately.
 * seal() pads and enciphers the payload first and then sums the enciphered body, so open() works
 * backwards: checksum, decipher, then inner length and padding. The layers enabled here must match
 * those the other side uses at that point in the stream. Words are assembled byte by byte, so the
 * result does not depend on the host's byte order.
 */
#include "support/GameFrameCodec.h"

#include "support/LittleEndian.h"

#include <stdexcept>
#include <zlib.h>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr std::size_t kBlock = 8;

uint32_t loadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void storeWord(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

// Needs at + 1 inside the string; open() calls it only once the body is known to hold a whole
// block.
uint16_t loadU16(const std::string& bytes, std::size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

} // namespace

void GameFrameCodec::encipherBlock(uint8_t* block, const XteaKey& key)
{
    uint32_t v0 = loadWord(block);
    uint32_t v1 = loadWord(block + 4);
    uint32_t sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    storeWord(block, v0);
    storeWord(block + 4, v1);
}

// Runs encipherBlock's steps in reverse from the final sum, 32 times kDelta modulo 2^32, so each
// subtraction sees the same words and key index as the addition it undoes.
void GameFrameCodec::decipherBlock(uint8_t* block, const XteaKey& key)
{
    uint32_t v0 = loadWord(block);
    uint32_t v1 = loadWord(block + 4);
    uint32_t sum = kDelta * 32;
    for (int cycle = 0; cycle < 32; ++cycle) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    storeWord(block, v0);
    storeWord(block + 4, v1);
}

uint32_t GameFrameCodec::adler32(const std::string& bytes, std::size_t from)
{
    const uLong start = ::adler32(0L, Z_NULL, 0);
    return uint32_t(::adler32(start, reinterpret_cast<const Bytef*>(bytes.data() + from), uInt(bytes.size() - from)));
}

std::string GameFrameCodec::seal(const std::string& payload) const
{
    if (payload.size() > 0xFFFF)
        throw std::length_error("a game message holds at most 65,535 bytes");
    std::string body;
    if (m_xtea) {
        le::u16(body, uint16_t(payload.size()));
        body += payload;
        // Rounds the length field plus payload up to whole blocks: a 5-byte payload makes 7 bytes
        // and becomes 8, a 7-byte one makes 9 and becomes 16.
        body.resize((body.size() + kBlock - 1) / kBlock * kBlock, '\0');
        for (std::size_t at = 0; at < body.size(); at += kBlock)
            encipherBlock(reinterpret_cast<uint8_t*>(body.data() + at), m_key);
    } else {
        body = payload;
    }
    std::string frame;
    const std::size_t length = body.size() + (m_checksum ? 4 : 0);
    // Padding and checksum count towards the limit, so a payload that passed the first test can
    // still be too long here: 65,535 bytes enciphered need 65,544.
    if (length > 0xFFFF)
        throw std::length_error("the frame does not fit its u16 length");
    le::u16(frame, uint16_t(length));
    if (m_checksum)
        le::u32(frame, adler32(body));
    return frame + body;
}

std::optional<std::string> GameFrameCodec::open(const std::string& frameBody, std::string* error) const
{
    auto fail = [error](const char* why) -> std::optional<std::string> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::string body = frameBody;
    if (m_checksum) {
        if (body.size() < 4)
            return fail("frame too short for its checksum");
        if (loadWord(reinterpret_cast<const uint8_t*>(body.data())) != adler32(body, 4))
            return fail("checksum mismatch");
        body.erase(0, 4);
    }
    if (!m_xtea)
        return body;
    if (body.empty() || body.size() % kBlock != 0)
        return fail("encrypted body is not a whole number of blocks");
    for (std::size_t at = 0; at < body.size(); at += kBlock)
        decipherBlock(reinterpret_cast<uint8_t*>(body.data() + at), m_key);
    const std::size_t inner = loadU16(body, 0);
    if (inner + 2 > body.size())
        return fail("inner length exceeds the decrypted body");
    // Exactly the padding seal() adds is accepted: inner length 5 needs a body of 8 bytes, and 16
    // would be refused even if the extra bytes were zero.
    if (body.size() != (inner + 2 + kBlock - 1) / kBlock * kBlock)
        return fail("padding beyond the last block");
    if (body.find_first_not_of('\0', inner + 2) != std::string::npos)
        return fail("padding is not zero");
    return body.substr(2, inner);
}
