#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TestRsaKey;

/// The client's login packet as the server reads it: the fields in the clear, then the RSA block,
/// which the server opens with its private key.
struct LoginPacket
{
    uint8_t kind = 0; ///< 10 password login, 11 token login
    uint16_t osType = 0;
    uint32_t clientVersion = 0;
    uint32_t season = 0;
    uint32_t patch = 0;
    uint16_t reserved = 0;
    std::string characterName;
    std::string machineId;
    std::string datHash;
    std::string sprHash;
    std::string binHash;
    std::string modHash;

    // From the RSA block.
    std::array<uint32_t, 4> xteaKey{};
    std::string accountName; ///< password login only
    std::string password;    ///< password login only
    std::string token;       ///< token login only
    uint8_t spectate = 0;    ///< token login only
    uint32_t challengeTimestamp = 0;
    uint8_t challengeRandom = 0;
    uint8_t recording = 0;

    /// Reads a packet (the frame's bytes after the checksum); nullopt with `error` set when a field
    /// is cut short, the RSA block is not exactly the key's size, does not open with the key (its
    /// first byte must be 0), or is not padded with zero bytes.
    static std::optional<LoginPacket> parse(const std::string& packet, const TestRsaKey& key, std::string* error);
};
